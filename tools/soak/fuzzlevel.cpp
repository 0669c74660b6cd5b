/*
 * Builds a random level file by decoding a built-in level, changing cells and header fields in
 * memory, and encoding it again. Changes to single fields come first and the header damage last,
 * so nothing overwrites the damage; cutting the file and adding junk wait until the encoded bytes
 * exist. Each step draws from the one Rng passed in, so adding, removing or moving a draw changes
 * the levels that a given seed produces. A short text of the changes is gathered along the way for
 * reports.
 */
#include "fuzzlevel.h"

#include "levels/levelfile.h"

#include "game/blockcode.h"
#include "game/levelformat.h"
#include "game/levelsource.h"
#include "res/rom.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

namespace soak {

namespace {

using levelformat::kCellUnits;

// The bytes of built-in level NR, read the way the game reads it.
std::vector<uint8_t> builtinBytes(int nr) {
    // Stays empty when the file cannot be opened; a read that returns zero or less ends the loop
    // and keeps what was read before it.
    std::vector<uint8_t> bytes;
    rom_stream_t *fd = rom_open(levelsource::levelFileName(nr).c_str(), "rb");
    if (!fd)
        return bytes;
    uint8_t chunk[512];
    for (int n; (n = rom_read(fd, chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);
    rom_close(fd);
    return bytes;
}

// A code for a cell: any byte, or one of the codes that do something to the ball.
int randomCode(Rng &rng) {
    using namespace blockcode;
    // Five of the six cases aim at particular kinds of code, since a plain random byte would
    // seldom hit the narrow ranges. Case 5 lands in the default.
    switch (rng.below(6)) {
    case 0:
        return rng.below(256);
    case 1:
        return rng.between(kWallLast + 1, 255);
    case 2:
        return rng.between(kMovableFirst, kMovableLast);
    case 3:
        return kDeadly;
    case 4:
        return rng.between(kColourBlockFirst, kColourBlockLast);
    default:
        return rng.between(kDestroyableFirst, kDestroyableLast);
    }
}

// One header field the game cannot play, or a file it cannot read whole.
std::string breakHeader(Rng &rng, levels::LevelFile &level, std::vector<uint8_t> &tail, bool &cut) {
    // One case is picked per call. Cutting and junk are only noted in cut and tail, for fuzzLevel
    // to apply after encoding.
    const int32_t far[] = {INT32_MIN, -100000, -17, 100000, INT32_MAX};
    switch (rng.below(7)) {
    case 0:
        // Besides the extreme values, a start can lie one whole cell past the edge: a width of 20
        // puts it at 21 cells' worth of units.
        if (rng.chance(50))
            level.startX = rng.chance(50) ? far[rng.below(5)] : (level.width + 1) * kCellUnits;
        else
            level.startY = rng.chance(50) ? far[rng.below(5)] : (level.height + 1) * kCellUnits;
        return "start outside the grid";
    case 1: {
        const int32_t directions[] = {2, -2, 5, 100, INT32_MIN};
        level.startDirection = directions[rng.below(5)];
        return "direction " + std::to_string(level.startDirection);
    }
    case 2: {
        // The first two are the nearest values outside the valid range of 0 to kColours - 1.
        const int32_t colours[] = {-1, blockcode::kColours, 100, INT32_MAX, INT32_MIN};
        level.startColor = colours[rng.below(5)];
        return "colour " + std::to_string(level.startColor);
    }
    case 3:
        level.shortLayout = true;
        return "short layout";
    case 4:
        cut = true;
        return "cut short";
    case 5:
        tail.resize((size_t)rng.between(1, 2000));
        for (uint8_t &b : tail)
            b = (uint8_t)rng.below(256);
        return "junk after the grid";
    default: {
        // Another grid size over the same bytes: some fit the 1280 cells, some do not.
        const int32_t sizes[] = {0, 1, 7, 15, 19, 31, 39, 63, 100, -1, -2, INT32_MAX};
        level.width = sizes[rng.below(12)];
        level.height = sizes[rng.below(12)];
        return "size " + std::to_string(level.width) + "," + std::to_string(level.height);
    }
    }
}

} // namespace

// Counted once and kept; -1 means not counted yet.
int builtinLevelCount() {
    static int count = -1;
    if (count >= 0)
        return count;
    // The table is filled by the first open.
    if (rom_stream_t *fd = rom_open(levelsource::levelFileName(0).c_str(), "rb"))
        rom_close(fd);
    // Stops at the first number whose name is not in the table: with levels 0 to 33 present and 34
    // absent, the count is 34. An empty name ends the table.
    for (count = 0;; count++) {
        const std::string name = levelsource::levelFileName(count);
        bool found = false;
        for (const rom_entry_t *e = rom_files; e->filename[0]; e++)
            found = found || std::strcmp((const char *)e->filename, name.c_str()) == 0;
        if (!found)
            return count;
    }
}

FuzzedLevel fuzzLevel(Rng &rng) {
    using namespace blockcode;
    FuzzedLevel f;
    const int base = rng.below(builtinLevelCount());
    levels::LevelFile level;
    std::string error;
    levels::decodeLevel(builtinBytes(base), level, error);
    f.what = "level " + std::to_string(base);

    // Mostly the next number after the built-in ones; now and then one near the highest.
    const int numbers[] = {999999, 1000000};
    f.number = rng.chance(85) ? builtinLevelCount() : numbers[rng.below(2)];

    // The same cell can be drawn twice, so this is the number of writes and at most the number of
    // cells changed.
    const int cells = rng.between(1, 24);
    for (int i = 0; i < cells; i++)
        level.set(rng.below(levels::kColumns), rng.below(levels::kRows), randomCode(rng));
    f.what += ", " + std::to_string(cells) + " cells";
    if (rng.chance(40)) {
        // Few destroyable blocks left, so that random play finishes the level now and then.
        std::vector<std::pair<int, int>> blocks;
        for (int x = 0; x < levels::kColumns; x++)
            for (int y = 0; y < levels::kRows; y++)
                if (isDestroyable(level.at(x, y)))
                    blocks.emplace_back(x, y);
        // Takes the blocks to keep out of the list; those still in it are then emptied. Of ten
        // blocks with keep at 3, seven go, and a level with no more blocks than keep loses none.
        for (int keep = rng.between(1, 3); keep > 0 && !blocks.empty(); keep--)
            blocks.erase(blocks.begin() + rng.below((int)blocks.size()));
        for (const auto &b : blocks)
            level.set(b.first, b.second, kEmpty);
        f.what += ", few blocks";
    }
    if (rng.chance(50)) {
        level.startColor = rng.below(kColours);
        f.what += ", colour " + std::to_string(level.startColor);
    }
    if (rng.chance(30)) {
        const int cx = rng.below(levels::kColumns), cy = rng.below(levels::kRows);
        level.startX = cx * kCellUnits + 2;
        level.startY = cy * kCellUnits + 2;
        // In the other half of the cases the ball may start on top of a block.
        if (rng.chance(50))
            level.set(cx, cy, kEmpty);
        f.what += ", start " + std::to_string(cx) + "," + std::to_string(cy);
    }
    if (rng.chance(20))
        level.startDirection = -level.startDirection;
    level.trailingBytes = rng.between(1, 2);

    std::vector<uint8_t> tail;
    bool cut = false;
    if (rng.chance(20))
        f.what += ", " + breakHeader(rng, level, tail, cut);
    f.bytes = levels::encodeLevel(level);
    // The new length is always below the old one, so at least one byte is lost and the file may
    // end up empty. Junk never follows a cut, as breakHeader picks one or the other.
    if (cut)
        f.bytes.resize((size_t)rng.below((int)f.bytes.size()));
    f.bytes.insert(f.bytes.end(), tail.begin(), tail.end());
    return f;
}

} // namespace soak
