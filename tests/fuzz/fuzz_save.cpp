// Save files as the game reads them: the input is "quenora.sav" on the memory card in slot B (a
// folder). Play starts on level 0; for each of the five slots in turn the in-game menu is opened
// with START, "Load Game" chosen, which reads the card and lists the slots, and the slot chosen:
// a saved game is loaded and played for a while, a free slot is left with START.
#include "fuzz_support.h"
#include "game/board.h"
#include "game/level.h"
#include "game/menu.h"
#include "host/testing.h"
#include "kit/ogc.h"
#include "wii/gamecubepad.h"

#include <cstddef>
#include <cstdint>

namespace {

const int kLoadGame = 5;    // "Load Game" in the in-game menu
const int kSlots = 5;       // the load menu's items
const int kPlayFrames = 30; // after a load
const int kDrawEvery = 8;   // frames of play; drawing the field costs far more than playing it

// Presses BUTTON for a frame and lets go of it for a frame.
void press(Board &board, unsigned button) {
    fuzz::gameFrame(board, button);
    fuzz::gameFrame(board, 0);
}

// Opens the in-game menu; play takes START only between banners, explosions and zips.
bool openMenu(Board &board) {
    for (int tries = 0; tries < 200 && !board.pause; tries++)
        press(board, BUTTON_START);
    return board.pause != 0;
}

// Moves MENU's highlight to ITEM and chooses it.
void choose(Board &board, Menu *menu, int item) {
    for (int steps = 0; steps < 2 * kSlots + 4 && menu->getSelected() != item; steps++)
        press(board, menu->getSelected() < item ? BUTTON_DOWN : BUTTON_UP);
    press(board, BUTTON_A);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startHeadlessGame();
    fuzz::workDir().makeDir("card");
    HOST_SetCard(CARD_SLOTB, fuzz::workDir().file("card"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::writeInput("card/quenora.sav", data, size);
    Level level;
    level.setLevelNr(0);
    Board board;
    board.setScreenOffset(160, 30); // where the game puts the field
    board.setLevel(&level);
    board.showLevelFinish = 0;
    for (int slot = 0; slot < kSlots; slot++) {
        if (!openMenu(board))
            break;
        choose(board, board.mainmenu, kLoadGame);
        if (board.showMenu != 1) {
            // The card was not read: the game stays in its menu, and so would every other slot.
            press(board, BUTTON_START);
            break;
        }
        choose(board, board.loadMenu, slot);
        if (board.pause)
            press(board, BUTTON_START); // a free slot: the list stays open
        for (int f = 0; f < kPlayFrames; f++)
            fuzz::gameFrame(board, 0, f % kDrawEvery == 0);
    }
    return 0;
}
