// Save files alone: the input is "quenora.sav" on the memory card in slot B (the end-to-end
// fuzz_save's input, the same seeds). Board::loadGame reads it through the card calls, as
// "Load Game" does, and gives the slots; no menu is opened and no frame is played. A slot it
// keeps has no negative lives nor, when in use, a negative level.
#include "fuzz_support.h"
#include "game/board.h"
#include "game/saveformat.h"
#include "host/testing.h"
#include "kit/ogc.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

Board *board;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startHeadlessGame();
    fuzz::workDir().makeDir("card");
    HOST_SetCard(CARD_SLOTB, fuzz::workDir().file("card"));
    board = new Board;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::writeInput("card/quenora.sav", data, size);
    std::unique_ptr<Board::savegame> slots(board->loadGame());
    if (!slots)
        return 0;
    for (int i = 0; i < saveformat::kSlots; i++) {
        const int32_t lives = slots->lives[i], level = slots->levelnr[i];
        if (lives < 0 || (lives > 0 && level < 0))
            std::abort(); // a slot no game saves was kept
    }
    return 0;
}
