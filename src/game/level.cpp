#include "level.h"

#include "blockcode.h"
#include "levelsource.h"
#include "playrules.h"
#include "res/rom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Level numbers stop here, so that counting on from a saved or given number cannot overflow.
static const int maxLevelNr = 1000000;

static int32_t fromLittleEndian(int32_t v) {
    const uint8_t *b = (const uint8_t *)&v;
    return (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 |
                     (uint32_t)b[3] << 24);
}

Level::Level() : levelNr(0) {
    std::memset(&level, 0, sizeof level);
}

void Level::setLevelNr(int nr) {
    if (nr < 0)
        nr = 0;
    if (nr > maxLevelNr)
        nr = maxLevelNr;
    levelNr = nr;
    initialize();
}

void Level::initialize() {
    const std::string name = levelsource::levelFileName(levelNr);
    std::memset(&level, 0, sizeof level);
    rom_stream_t *fd = rom_open(name.c_str(), "rb");
    if (!fd) {
        std::printf("Level not found.\n");
        return;
    }
    rom_seek(fd, 0, SEEK_END);
    long size = rom_tell(fd);
    rom_seek(fd, 0, SEEK_SET);
    if (size > (long)sizeof level)
        size = sizeof level;
    // A host file may report nothing useful; read what arrives.
    char *dst = (char *)&level;
    long got = 0;
    while (got < size) {
        int n = rom_read(fd, dst + got, (int)(size - got));
        if (n <= 0)
            break;
        got += n;
    }
    rom_close(fd);
    checkLoaded();
}

void Level::loadFrom(int nr, const uint8_t *bytes, size_t size) {
    levelNr = nr < 0 ? 0 : nr > maxLevelNr ? maxLevelNr : nr;
    std::memset(&level, 0, sizeof level);
    if (size > 0)
        std::memcpy(&level, bytes, std::min(size, sizeof level));
    checkLoaded();
}

void Level::checkLoaded() {
    const std::string problem = headerProblem(level);
    if (!problem.empty()) {
        std::printf("Level %d: %s, treated as not found.\n", levelNr, problem.c_str());
        std::memset(&level, 0, sizeof level);
    }
}

std::string Level::headerProblem(level_header &header) {
    int32_t *words = &header.width;
    for (int i = 0; i < levelformat::kHeaderWords; i++)
        words[i] = fromLittleEndian(words[i]);
    char text[128];
    // A grid larger than the field shows would be drawn off the screen, and a ball could start
    // where it is never seen: such a header is bad input, as one the array cannot hold is.
    if (header.width < 0 || header.height < 0 || header.width >= levelformat::kMaxColumns ||
        header.height >= levelformat::kMaxRows) {
        std::snprintf(text, sizeof text,
                      "bad grid size in its header (last column %d, last row %d; a level has at "
                      "most %d x %d cells)",
                      header.width, header.height, levelformat::kMaxColumns, levelformat::kMaxRows);
        return text;
    }
    // The ball's rules keep a ball inside the field only if it starts there, moving by one
    // level unit a frame; a start the rules cannot play is bad input like a bad grid size.
    // Direction 0 (a file cut short before it) leaves the ball still, which they can play.
    const int lastX = (header.width + 1) * levelformat::kCellUnits - playrules::kBallSize;
    const int lastY = (header.height + 1) * levelformat::kCellUnits - playrules::kBallSize;
    const char *field = nullptr;
    int value = 0;
    if (header.startX < 0 || header.startX > lastX)
        field = "ball start x", value = header.startX;
    else if (header.startY < 0 || header.startY > lastY)
        field = "ball start y", value = header.startY;
    else if (header.startColor < 0 || header.startColor >= blockcode::kColours)
        field = "ball colour", value = header.startColor;
    else if (header.startDirection < -1 || header.startDirection > 1)
        field = "ball direction", value = header.startDirection;
    if (!field)
        return std::string();
    std::snprintf(text, sizeof text, "bad %s (%d) in its header", field, value);
    return text;
}

std::string Level::problemWith(const uint8_t *bytes, size_t size) {
    level_header header;
    std::memset(&header, 0, sizeof header);
    if (size > 0) // an empty file may come with no bytes at all to copy from
        std::memcpy(&header, bytes, size < sizeof header ? size : sizeof header);
    return headerProblem(header);
}

int Level::countDestroyable() const {
    int n = 0;
    for (int i = 0, cells = getWidth() * getHeight(); i < cells; i++)
        n += blockcode::isDestroyable(level.data[i]) ? 1 : 0;
    return n;
}
