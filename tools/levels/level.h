// In-memory form of a level file and its byte layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace levels {

constexpr int kColumns = 20;
constexpr int kRows = 16;
constexpr int kCellUnits = 16; // level units per cell
constexpr int kBallSize = 8;   // the ball is a square of 8 x 8 level units
constexpr int kHeaderBytes = 32;
constexpr int kShortHeaderBytes = 8; // "levels/empty": the two size words only
constexpr int kGridBytes = kColumns * kRows;

// Block codes as the game reads them.
constexpr int kEmpty = 0;
constexpr int kDestroyableFirst = 1; // 1..9: destroyable block of colour code - 1
constexpr int kDeadly = 10;
constexpr int kColourBlockFirst = 11; // 11..19: gives the ball colour code - 11
constexpr int kFiller = 20;
constexpr int kMovableFirst = 21; // 21..29: movable block of colour code - 21
constexpr int kWallFirst = 30;
constexpr int kWallLast = 44; // highest code with a tile
constexpr int kColours = 9;

inline bool isDestroyable(int code) {
    return code >= 1 && code <= 9;
}
inline bool isColourBlock(int code) {
    return code >= 11 && code <= 19;
}
inline bool isMovable(int code) {
    return code >= 21 && code <= 29;
}
inline bool isWall(int code) {
    return code >= kWallFirst;
}
// Colour of a destroyable, colour or movable block.
inline int blockColour(int code) {
    return (code - 1) % 10;
}

struct Level {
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
    // Column-major like the file: cell (x, y) is cells[x * kRows + y].
    std::array<uint8_t, kGridBytes> cells{};
    int trailingBytes = 1;

    int at(int x, int y) const { return cells[x * kRows + y]; }
    void set(int x, int y, int code) { cells[x * kRows + y] = static_cast<uint8_t>(code); }
};

// The file's bytes: little-endian header words, the grid, then zero trailing bytes.
std::vector<uint8_t> encodeLevel(const Level &level);

// Reads a full-layout level file. Returns false with a message when the bytes are too few
// to hold the header and the 20 x 16 grid; the header is taken as it is, unchecked.
bool decodeLevel(const std::vector<uint8_t> &bytes, Level &level, std::string &error);

} // namespace levels
