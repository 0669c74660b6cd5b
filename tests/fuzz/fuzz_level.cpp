// A player's own level file, read as the game reads one: the input is "levels/level34" in the
// host folder. The ball then plays on it for a few hundred frames of the game loop, so that
// odd grids and start fields reach the rules of play. The bytes behind the header and grid,
// which the game never reads, give the buttons held: each byte holds LEFT (bit 0) and RIGHT
// (bit 1) for 1 + (byte >> 2) frames; without them nothing is held.
#include "fuzz_support.h"
#include "game/board.h"
#include "game/level.h"
#include "game/levelsource.h"
#include "wii/gamecubepad.h"

#include <cstddef>
#include <cstdint>

namespace {

const int kLevelNr = levelsource::kFirstPlayerLevel;
const int kFrames = 300;
const int kDrawEvery = 8; // frames; drawing the field costs far more than playing it

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startHeadlessGame();
    fuzz::workDir().makeDir("levels");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::writeInput(levelsource::levelFileName(kLevelNr), data, size);
    Level level;
    level.setLevelNr(kLevelNr);
    Board board;
    board.setScreenOffset(160, 30); // where the game puts the field
    board.setLevel(&level);
    board.showLevelFinish = 0; // the banner holds the ball still; nothing to learn there

    size_t next = sizeof(level_header);
    unsigned held = 0;
    int heldFor = 0;
    for (int f = 0; f < kFrames; f++) {
        if (heldFor == 0) {
            held = 0;
            heldFor = kFrames;
            if (next < size) {
                uint8_t b = data[next++];
                held = ((b & 1) ? BUTTON_LEFT : 0) | ((b & 2) ? BUTTON_RIGHT : 0);
                heldFor = 1 + (b >> 2);
            }
        }
        heldFor--;
        fuzz::gameFrame(board, held, f % kDrawEvery == 0);
    }
    return 0;
}
