// What the page reads of the game and sets in it: the frames shown and the picture on screen as
// 0xFFRRGGBB pixels (for its tests), the settings by their names (its buttons, which do the
// window's actions of their keys, show them).
#include "page.h"

#include "host/frontend.h"
#include "host/services.h"
#include "host/testing.h"
#include "kit/ogc.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint32_t> picture;
int pictureWidth = 0, pictureHeight = 0;

std::vector<Action> actionsAsked;
std::vector<std::pair<std::string, long>> settingsAsked;
std::string editorKeysAsked;
uint16_t editorButtonsAsked = 0;

// clang-format off
EM_JS(void, webSettingShown, (const char *name, int value), {
    Module.quenoraSettings = Module.quenoraSettings || {};
    Module.quenoraSettings[UTF8ToString(name)] = value;
});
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

std::string pageTakeEditorKeys() {
    std::string taken;
    taken.swap(editorKeysAsked);
    return taken;
}

uint16_t pageTakeEditorButtons() {
    return std::exchange(editorButtonsAsked, (uint16_t)0);
}

std::vector<std::pair<std::string, long>> pageTakeSettings() {
    std::vector<std::pair<std::string, long>> taken;
    taken.swap(settingsAsked);
    return taken;
}

// The page reads them from Module.quenoraSettings, by name, without a call into the game: a
// call with a string would take the game's stack while it waits for a frame.
void pageShowSettings(const SettingValues &now) {
    for (const SettingInfo &s : kSettingTable)
        if (s.get)
            webSettingShown(s.name, (int)s.get(now));
    webSettingsShown();
}

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_frames() {
    return hostServices().framesShown();
}

// The level in play, -1 on the title.
extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_level() {
    return hostServices().levelShown();
}

// The code of the level the editor shows; "" outside the editor. The string stays until the
// next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char *quenora_web_edited_level() {
    static std::string code;
    code = hostServices().editedLevel();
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

// Sets the setting NAME to VALUE at the next frame, as its key would, and so into the settings
// file; returns 0 for no such setting. A string: only before the game runs or from within one
// of its calls, not while it waits for a frame.
extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_set_setting(const char *name, int value) {
    if (!findSetting(name))
        return 0;
    settingsAsked.emplace_back(name, value);
    return 1;
}

// Does the window's action of this name (the settings file's key.NAME) at the next frame, as
// its key would; returns 0 for no such action.
extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_act(const char *name) {
    Action a;
    if (!actionNamed(name, a))
        return 0;
    actionsAsked.push_back(a);
    return 1;
}

// ---------------------------------------------------------------- the editor's touch bar

// The level editor's key KEY, as the keyboard gives it at the next frame: a character of its
// legend chooses that piece ('.' empty, which erases), a Ctrl+letter's control code (26 for
// Ctrl+Z) does the menu's item, -1 presses START (Escape: the menu, or leaving a route watched)
// and -2 presses Y (Backspace: erasing at the cursor, or the ball's way on its start). A
// number, not a string: the page calls this while the game may wait for a frame, its stack in
// use.
extern "C" EMSCRIPTEN_KEEPALIVE void quenora_web_editor_key(int key) {
    if (key == -1)
        editorButtonsAsked |= PAD_BUTTON_START;
    else if (key == -2)
        editorButtonsAsked |= PAD_BUTTON_Y;
    else if (key > 0 && key < 0x7f && editorKeysAsked.size() < 64)
        editorKeysAsked += (char)key;
}

// The piece the editor draws with, as its legend letter's code ('.' for empty), 0 for the
// ball's start or outside the editor.
extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_editor_piece() {
    return (unsigned char)hostServices().editingPiece();
}

// 1 while the game plays a level's route for the player to watch (START stops it), else 0.
extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_watching() {
    return hostServices().watching() ? 1 : 0;
}
