// What the fuzz targets share: the folder their input files are written to, and the tidying
// the game never does (it keeps its tile sets for good).
#pragma once

#include "res/rom.h"
#include "support/tempdir.h"

class Board;

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// This process's own folder for the files the loaders read, made on first use (under $TMPDIR)
// and removed when the process ends normally.
const support::TempDir &workDir();

// Prepares this process for a Board played in it, as the game's start-up does: a headless run
// (whose frames nothing looks at) with graphics and the board's pictures, names under "host:"
// opened in workDir(), and no memory card unless the target inserts one (a fuzzer must never
// touch the player's card).
void startHeadlessGame();

// The game loop's frame with BUTTONS held on controller 0: the buttons read, the ball and the
// menus, the drawing, the level's finish. Unless DRAW is set, a frame of play is played as the
// level solver plays it, drawing nothing (drawing the field takes far longer than the rules);
// a frame in the menus is always drawn. The effects it starts are dropped.
void gameFrame(Board &board, unsigned buttons, bool draw = false);

// Loads the sound file NAME as the mixer does, preloaded (LOADDATA 1) or streamed (0), reads it
// through readData to its end in the mixer's blocks, rewinds it as a piece that starts again,
// reads a block more and unloads it.
void playSound(const char *name, int loadData);

// Writes an input as the whole of the file NAME in workDir(), replacing what was there.
void writeInput(const std::string &name, const uint8_t *data, size_t size);

// An input the game's loaders open by NAME and read from memory, as they read a file built
// into the program (rom_isFast), for the object's life: no file is written, no kit is needed,
// and no loader thread starts. The built-in file table lends its last entry for it, renamed,
// and gets it back when the object goes. NAME must not be built in (it would be found first).
class MemoryFile {
  public:
    MemoryFile(const char *name, const uint8_t *data, size_t size);
    ~MemoryFile();
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

  private:
    rom_entry_t *entry;
    rom_entry_t lent; // the entry as it was
};

// Puts right the CRC of every whole chunk of the PNG file at DATA (signature first), so that
// mutated files get past libpng's checks to the parts behind them. Stops at the first chunk
// that runs past the end.
void fixPngCrcs(uint8_t *data, size_t size);

// libFuzzer's mutation of DATA, then the CRCs of the PNG file after its first SKIP bytes put
// right, for a target's custom mutator: libpng would refuse almost every mutated file else.
size_t mutatePng(uint8_t *data, size_t size, size_t maxSize, size_t skip = 0);

} // namespace fuzz
