// What the page reads of the game and sets in it: the frames shown and the picture on screen as
// 0xFFRRGGBB pixels (for its tests), and the colour marks (its button).
#include "host/frontend.h"
#include "host/services.h"
#include "host/testing.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint32_t> picture;
int pictureWidth = 0, pictureHeight = 0;

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_frames() {
    return HOST_FramesShown();
}

extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t *quenora_web_picture() {
    if (!HOST_ShownPicture(pictureWidth, pictureHeight, picture))
        return nullptr;
    return picture.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_picture_width() {
    return pictureWidth;
}

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_picture_height() {
    return pictureHeight;
}

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_colour_marks() {
    return HOST_ColourMarks() ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void quenora_web_set_colour_marks(int on) {
    HOST_SetColourMarks(on != 0);
}
