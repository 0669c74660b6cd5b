// What the page reads of the game and sets in it: the frames shown and the picture on screen as
// 0xFFRRGGBB pixels (for its tests), the colour marks and the speed (its buttons, which do the
// window's actions of F6 and F5).
#include "page.h"

#include "host/frontend.h"
#include "host/services.h"
#include "host/testing.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> picture;
int pictureWidth = 0, pictureHeight = 0;

std::vector<Action> actionsAsked;
int colourMarksAsked = -1;
int speedShown = 100;

// clang-format off
EM_JS(void, webSettingsShown, (), {
    if (Module.quenoraShowSettings) Module.quenoraShowSettings();
});
// clang-format on

} // namespace

std::vector<Action> pageTakeActions() {
    std::vector<Action> taken;
    taken.swap(actionsAsked);
    return taken;
}

int pageTakeColourMarks() {
    const int asked = colourMarksAsked;
    colourMarksAsked = -1;
    return asked;
}

void pageShowSettings(int speed) {
    speedShown = speed;
    webSettingsShown();
}

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_frames() {
    return HOST_FramesShown();
}

// The level in play, -1 on the title.
extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_level() {
    return HOST_LevelShown();
}

// The code of the level the editor shows; "" outside the editor. The string stays until the
// next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char *quenora_web_edited_level() {
    static std::string code;
    code = HOST_EditedLevel();
    return code.c_str();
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

// Sets the colour marks at the next frame, and so into the settings file.
extern "C" EMSCRIPTEN_KEEPALIVE void quenora_web_set_colour_marks(int on) {
    colourMarksAsked = on ? 1 : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_speed() {
    return speedShown;
}

// Does the window's action of this name (the settings file's key.NAME) at the next frame, as
// its key would; returns 0 for no such action.
extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_act(const char *name) {
    for (int i = 0; i < actionCount; i++)
        if (std::strcmp(actionInfo((Action)i).name, name) == 0) {
            actionsAsked.push_back((Action)i);
            return 1;
        }
    return 0;
}
