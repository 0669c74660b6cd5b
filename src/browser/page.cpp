// What the page's tests read of the game: the frames shown, and the picture on screen as
// 0xFFRRGGBB pixels.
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
