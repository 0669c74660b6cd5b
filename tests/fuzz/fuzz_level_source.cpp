// Level sources: the input is a text source as the level editor opens it (--edit FILE.txt).
// parseLevelSource reads it or says why not; a source it reads, said again for its own level by
// rewriteLevelSource, is the same bytes, and said again for a level changed in a cell, the start
// and the grid's size it reads back as that level with every comment line of the source kept.
#include "levels/levelfile.h"
#include "levels/source.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The comment lines before the grid, in their order.
std::vector<std::string> comments(const std::string &text) {
    std::vector<std::string> kept;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && line.rfind("grid", 0) != 0;)
        if (!line.empty() && line[0] == '#')
            kept.push_back(line);
    return kept;
}

bool reads(const std::string &text, levels::LevelFile &level) {
    std::vector<std::string> errors;
    const bool ok = levels::parseLevelSource(text, "fuzz.txt", level, errors);
    if (ok != errors.empty())
        std::abort(); // a refusal says why; a level read has nothing to say
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    levels::LevelFile level;
    if (!reads(text, level))
        return 0;
    if (levels::rewriteLevelSource(text, level) != text)
        std::abort(); // its own level gives the source back
    // A change taken from the input's length: a cell, the start, a smaller grid.
    levels::LevelFile changed = level;
    const int columns = level.width + 1, rows = level.height + 1; // a source's are 1 x 1 to 20 x 16
    changed.set((int)(size % (size_t)columns), (int)(size / 7 % (size_t)rows), (int)(size % 45));
    if (!changed.shortLayout)
        changed.startX += 1;
    if (size % 3 == 0 && columns > 1 && rows > 1) {
        levels::LevelFile smaller = changed;
        smaller.cells.fill(0);
        smaller.width = columns - 2;
        smaller.height = rows - 2;
        for (int x = 0; x <= smaller.width; x++)
            for (int y = 0; y <= smaller.height; y++)
                smaller.set(x, y, changed.at(x, y));
        changed = smaller;
    }
    const std::string again = levels::rewriteLevelSource(text, changed);
    levels::LevelFile back;
    if (!reads(again, back) || levels::encodeLevel(back) != levels::encodeLevel(changed) ||
        comments(again) != comments(text))
        std::abort(); // the changed level reads back, the maker's comments kept
    return 0;
}
