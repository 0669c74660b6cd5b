// One level: its number and the contents of its file (header and column-major block grid).
#pragma once

#include "levelformat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

typedef struct {
    int32_t width;  // index of the last column
    int32_t height; // index of the last row
    int32_t startX; // ball start, level units (16 a cell)
    int32_t startY;
    int32_t startColor;
    int32_t startDirection; // +1 down, -1 up
    int32_t reserved1;
    int32_t reserved2;
    uint8_t data[levelformat::kMaxCells]; // cell (x, y) at x * (height + 1) + y
} level_header;
static_assert(sizeof(level_header) == levelformat::kHeaderBytes + levelformat::kMaxCells,
              "level_header is the file's layout");

class Level {
  public:
    Level();
    // A copy takes the header and the cells of the header's grid; the rest of the array is
    // never read. Play states are copied in and out many times a frame by the level solver.
    Level(const Level &other) noexcept : levelNr(other.levelNr) { copyGrid(other); }
    Level &operator=(const Level &other) noexcept {
        if (this != &other) {
            levelNr = other.levelNr;
            copyGrid(other);
        }
        return *this;
    }
    void setLevelNr(int nr);
    void initialize();
    // Level NR from a file held in memory (SIZE bytes), taken or refused as a file the game reads.
    void loadFrom(int nr, const uint8_t *bytes, size_t size);
    int getLevelNr() const { return levelNr; }
    int getWidth() const { return level.width + 1; }
    int getHeight() const { return level.height + 1; }
    int getBlock(int x, int y) const {
        return level.data[levelformat::cellIndex(x, y, level.height + 1)];
    }
    void setBlock(int x, int y, int block) {
        level.data[levelformat::cellIndex(x, y, level.height + 1)] = (uint8_t)block;
    }
    void getBallStartPosition(int *x, int *y) const {
        *x = level.startX;
        *y = level.startY;
    }
    // The grid as stored, column by column: getWidth() * getHeight() cells.
    const uint8_t *getCells() const { return level.data; }
    // Destroyable blocks left in the grid.
    int countDestroyable() const;
    int getBallStartColor() const { return level.startColor; }
    int getBallStartDirection() const { return level.startDirection; }

    // Why the game would take a level file of these SIZE bytes as not found ("bad grid size in
    // its header (...)", "bad ball colour (12) in its header"), or "" when it plays it. Bytes
    // beyond the file read as zero, as the loader leaves them.
    static std::string problemWith(const uint8_t *bytes, size_t size);

  private:
    // Keeps the file just read, or empties the level when the game would not play it.
    void checkLoaded();
    // The same for a header as read from a file: its words turned to this machine's order.
    static std::string headerProblem(level_header &header);
    void copyGrid(const Level &other) noexcept {
        size_t cells = (size_t)other.getWidth() * (size_t)other.getHeight();
        if (cells > sizeof level.data)
            cells = sizeof level.data;
        std::memcpy(&level, &other.level, offsetof(level_header, data) + cells);
    }

    int levelNr;
    level_header level;
};
