// The level file: a header of eight little-endian 32-bit words, then the block codes column
// by column. The game, the level tools and the tests read its layout from here.
#pragma once

namespace levelformat {

// clang-format off
constexpr int kHeaderWords = 8;  // last column, last row, ball x, y, colour, direction, 2 spare
constexpr int kHeaderBytes = 4 * kHeaderWords;
constexpr int kMaxCells    = 1280; // the cells the layout has room for
constexpr int kColumns     = 20;   // the grid of every built-in level
constexpr int kRows        = 16;
constexpr int kGridBytes   = kColumns * kRows;
// The largest grid a level may have: what the field shows in every TV mode (16 rows of the
// taller cells fill PAL's picture). A header that gives more is refused like a bad one, though
// the layout has room for kMaxCells.
constexpr int kMaxColumns  = kColumns;
constexpr int kMaxRows     = kRows;
constexpr int kCellUnits   = 16;   // level units per cell: ball positions count in them
// clang-format on

// Where cell (X, Y) of a grid with ROWS rows lies among the block bytes.
constexpr int cellIndex(int x, int y, int rows) {
    return x * rows + y;
}

} // namespace levelformat
