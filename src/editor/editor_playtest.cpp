// The level editor's play-test: the real game plays the level in the making (or the verdict's
// route plays it), and hands the screen back as it was.
#include "editor.h"

#include "audio/audio.h"
#include "game/board.h"
#include "game/level.h"
#include "game/main.h"
#include "host/services.h"
#include "levels/levelfile.h"
#include "wii/console.h"
#include "wii/gamecubepad.h"

#include <cstdio>
#include <string>
#include <vector>

namespace editor {

namespace {

using namespace editorlayout;

// Stops a play-test: Ctrl+P again, or Ctrl+E.
bool playTestStopped() {
    for (char c : hostServices().takeTyped())
        if (c == ctrl('P') || c == ctrl('E'))
            return true;
    return false;
}

} // namespace

// The real game plays the level from its start (or the verdict's route plays it); the editor
// comes back as it was.
void Editor::playTest(bool watch) {
    if (inVerdict_) {
        deferred_ = watch ? Editor::Deferred::kWatch : Editor::Deferred::kPlay;
        return;
    }
    const std::vector<uint8_t> file = levels::encodeLevel(model_.level());
    const std::string refused = Level::problemWith(file.data(), file.size());
    if (!refused.empty()) {
        say("The game would not play it: " + refused);
        return;
    }
    std::string route;
    if (watch && !verdict_.route(route)) {
        say("No route to watch: " + verdict_.line());
        return;
    }
    std::printf(watch ? "Editor: watching the route\n" : "Editor: play-testing\n");
    hostServices().holdFile(levelsource::levelFileName(kPlayLevel), file);
    const PlayTestEnd end = game_playTest(kPlayLevel, playTestStopped, watch ? &route : nullptr);
    hostServices().holdFile(levelsource::levelFileName(kPlayLevel), {});
    setFlipHook(editorFlip);
    board_->setScreenOffset(kFieldX, kFieldY);
    oldPad_ = readPad(0); // the buttons that ended it press nothing here
    oldMouse_ = ~0u;
    mouseSpent_ = true;
    say(end == PlayTestEnd::kCleared ? (watch ? "That is how it is cleared" : "Cleared!")
        : end == PlayTestEnd::kLost  ? "The lives ran out"
                                     : "Back from the play-test");
}

// Before each frame is flipped: the player's volumes for the mixer; no level is in play.
void editorFlip() {
    hostServices().showingLevel(-1);
    int music = 100, effects = 100;
    hostServices().soundVolumes(music, effects);
    setMixVolumes(music, effects);
}

} // namespace editor
