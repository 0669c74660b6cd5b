// Level files written for tests, in the game's format (game/levelformat.h).
#pragma once

#include "game/levelformat.h"
#include "support/tempdir.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace support {

// The header words: last column, last row, ball x, y, colour, direction and the two spare ones.
using LevelHeader = std::array<int32_t, levelformat::kHeaderWords>;

// Where the game looks for level NR in its host folder.
std::string levelPath(int nr);

// A level file's bytes: the header words little-endian, then BODY as it is (well-formed or not).
std::string levelBytes(const LevelHeader &header, const std::vector<uint8_t> &body = {});

// A well-formed level of WIDTH columns and HEIGHT rows, empty until cells are set.
struct LevelFile {
    int width, height;
    int startX, startY, colour, direction;
    std::vector<uint8_t> cells; // column by column, as in the file

    LevelFile(int w, int h, int x = 50, int y = 50, int c = 0, int dir = 1);
    LevelFile &set(int x, int y, int code);
    std::string bytes() const;
    // Writes it as level NR of the host folder DIR.
    void write(const TempDir &dir, int nr) const;
};

} // namespace support
