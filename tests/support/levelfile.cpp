/*
 * Turns a level's cells and start values into the bytes of a level file, header first, and stores
 * them under the name the game looks for.
 */
#include "support/levelfile.h"

#include "support/bytes.h"

#include "game/levelsource.h"

namespace support {

std::string levelPath(int nr) {
    return levelsource::levelFileName(nr);
}

std::string levelBytes(const LevelHeader &header, const std::vector<uint8_t> &body) {
    std::string bytes;
    for (int32_t word : header)
        putLE32(bytes, (uint32_t)word);
    return bytes + std::string(body.begin(), body.end());
}

LevelFile::LevelFile(int w, int h, int x, int y, int c, int dir)
    : width(w), height(h), startX(x), startY(y), colour(c), direction(dir),
      cells((size_t)(w * h), 0) {}

LevelFile &LevelFile::set(int x, int y, int code) {
    // x and y must lie inside the level, as the index is used unchecked; only the low byte of code
    // is kept.
    cells[(size_t)levelformat::cellIndex(x, y, height)] = (uint8_t)code;
    return *this;
}

std::string LevelFile::bytes() const {
    // A level 20 columns wide stores 19 here.
    return levelBytes({width - 1, height - 1, startX, startY, colour, direction, 0, 0}, cells);
}

void LevelFile::write(const TempDir &dir, int nr) const {
    dir.write(levelPath(nr), bytes());
}

} // namespace support
