// In-memory form of a level file and its byte layout.
#pragma once

#include "game/blockcode.h"
#include "game/levelformat.h"
#include "game/playrules.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace levels {

// The file layout and the ball's size are the game's own; so are the block codes (blockcode::).
using levelformat::kCellUnits;
using levelformat::kColumns;
using levelformat::kGridBytes;
using levelformat::kHeaderBytes;
using levelformat::kRows;
using playrules::kBallSize;
constexpr int kShortHeaderBytes = 8; // "levels/empty": the two size words only
// A ball starting in a cell sits this many units inside it, as in every built-in level.
constexpr int kStartInset = 2;

struct LevelFile {
    // The short layout of "levels/empty": size words, grid, trailing bytes; no start fields.
    bool shortLayout = false;
    int32_t width = kColumns - 1;
    int32_t height = kRows - 1;
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t startColor = 0;
    int32_t startDirection = 1;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;
    // The file's grid bytes, column-major as the game reads them: cell (x, y) is
    // cells[x * (height + 1) + y], so a grid smaller than 20 x 16 fills the front of the array.
    std::array<uint8_t, kGridBytes> cells{};
    int trailingBytes = 1;

    int at(int x, int y) const { return cells[levelformat::cellIndex(x, y, columnCells())]; }
    void set(int x, int y, int code) {
        cells[levelformat::cellIndex(x, y, columnCells())] = static_cast<uint8_t>(code);
    }
    // The cells a column takes: the level's rows, as the game counts them, or all 16 when the
    // size word gives more (then no cell of the array lies beyond its 20 x 16).
    int columnCells() const { return height >= 0 && height < kRows ? height + 1 : kRows; }
};

// The file's bytes: little-endian header words, the grid, then zero trailing bytes.
std::vector<uint8_t> encodeLevel(const LevelFile &level);

// Reads a full-layout level file: false, with fileProblem's words in ERROR, for bytes that are
// not a level the game plays, so that a level read is always one the grid array holds.
bool decodeLevel(const std::vector<uint8_t> &bytes, LevelFile &level, std::string &error);

// The header as it is, unchecked, and the 20 x 16 grid after it: for a checker that names each
// problem of a level itself (levelcheck). False with a message when the bytes are too few to
// hold them. A level read so may have sizes the grid array cannot hold: check before editing.
bool decodeLevelAsIs(const std::vector<uint8_t> &bytes, LevelFile &level, std::string &error);

// The most bytes a level file has: its header, the most cells a header may give, and a few
// trailing bytes.
constexpr size_t kMaxFileBytes = kHeaderBytes + levelformat::kMaxCells + 16;

// Why BYTES are not a level file the game plays, in a few words ("bad ball colour (12) in its
// header", "cut short: 100 bytes where its header and grid take 352", "it is empty"); "" when
// they are one.
std::string fileProblem(const std::vector<uint8_t> &bytes);

// Reads a file in the short layout of "levels/empty", the same way.
bool decodeShortLevel(const std::vector<uint8_t> &bytes, LevelFile &level, std::string &error);

} // namespace levels
