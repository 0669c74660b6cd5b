// The legend of the level source, and the source's writer, which must give back every level
// file and source as it was.
#include "levels/legend.h"
#include "levels/levelfile.h"
#include "levels/source.h"
#include "support/hostdir.h"
#include "support/levelfile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace blockcode;
using levelformat::kCellUnits;

std::vector<uint8_t> toBytes(const std::string &s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

levels::Level parse(const std::string &text) {
    levels::Level level;
    std::vector<std::string> errors;
    EXPECT_TRUE(levels::parseLevelSource(text, "test", level, errors))
        << (errors.empty() ? "" : errors.front());
    return level;
}

// ---------------------------------------------------------------- the legend

// Every block code the game has a tile for is in the legend once, with a character of its own
// that the parser reads back and a name; the colour blocks are named by their colour.
TEST(Legend, NamesEveryBlockOnceWithACharacterOfItsOwn) {
    std::set<int> codes;
    std::set<char> cells;
    for (const levels::LegendEntry *e = levels::legendBegin(); e != levels::legendEnd(); ++e) {
        EXPECT_TRUE(codes.insert(e->code).second) << e->code;
        EXPECT_TRUE(cells.insert(e->cell).second) << e->cell;
        EXPECT_EQ(levels::codeForCell(e->cell), e->code) << e->cell;
        EXPECT_EQ(levels::legendForCode(e->code), e);
        EXPECT_NE(std::string(e->name), "");
        if (isDestroyable(e->code) || isColourBlock(e->code) || isMovable(e->code)) {
            EXPECT_NE(std::string(e->name).find(levels::colourName(blockColour(e->code))),
                      std::string::npos)
                << e->name;
        }
    }
    EXPECT_EQ(codes.size(), static_cast<size_t>(kTiles));
    EXPECT_EQ(*codes.begin(), kEmpty);
    EXPECT_EQ(*codes.rbegin(), kWallLast);
    EXPECT_EQ(levels::codeForCell(levels::kUnknownCell), -1);
    EXPECT_EQ(levels::colourName(kColours), "");
}

// ---------------------------------------------------------------- the source writer

// Every built-in level file, and levels/empty in the short layout, comes back byte for byte
// from its text.
TEST(LevelSourceWriter, EveryBuiltInFileComesBackFromItsText) {
    for (int nr = 0; nr <= 34; ++nr) {
        const bool empty = nr == 34;
        const std::string name = empty ? "levels/empty" : support::levelPath(nr);
        const std::vector<uint8_t> bytes = toBytes(
            empty ? support::readFile(support::sourcePath(name)) : support::builtinBytes(name));
        ASSERT_FALSE(bytes.empty()) << name;
        levels::Level level;
        std::string error;
        ASSERT_TRUE(empty ? levels::decodeShortLevel(bytes, level, error)
                          : levels::decodeLevel(bytes, level, error))
            << name << ": " << error;
        const std::string text = levels::formatLevelSource(level, name);
        EXPECT_EQ(levels::encodeLevel(parse(text)), bytes) << name << "\n" << text;
    }
}

// The committed sources are written the way the writer writes them: parsed and written again,
// with their leading comment lines as the comment, each is the same text.
TEST(LevelSourceWriter, CommittedSourcesAreStable) {
    namespace fs = std::filesystem;
    int sources = 0;
    for (const auto &entry : fs::directory_iterator(support::sourcePath("tools/levels/src"))) {
        if (entry.path().extension() != ".txt")
            continue;
        ++sources;
        const std::string text = support::readFile(entry.path().string());
        std::istringstream lines(text);
        std::string line, comment;
        while (std::getline(lines, line) && !line.empty() && line[0] == '#')
            comment += line.substr(line.size() > 1 ? 2 : 1) + "\n";
        EXPECT_EQ(levels::formatLevelSource(parse(text), comment), text) << entry.path();
    }
    EXPECT_EQ(sources, 35);
}

// What the header says for each kind of start, layout, size and ending, and that the parser
// reads the level back the same.
TEST(LevelSourceWriter, WritesTheHeaderLinesALevelNeeds) {
    struct Case {
        const char *what;
        std::function<void(levels::Level &)> change;
        std::vector<std::string> header; // the lines before the blank line and "grid"
    };
    const Case cases[] = {
        {"start in a cell", [](levels::Level &) {}, {"start 1 2", "color 0", "direction down"}},
        {"start elsewhere",
         [](levels::Level &l) { l.startX = 17; },
         {"position 17 34", "color 0", "direction down"}},
        {"start near the origin",
         [](levels::Level &l) { l.startX = 0; },
         {"position 0 34", "color 0", "direction down"}},
        {"upwards in colour 8",
         [](levels::Level &l) {
             l.startColor = 8;
             l.startDirection = -1;
         },
         {"start 1 2", "color 8", "direction up"}},
        {"two trailing bytes",
         [](levels::Level &l) { l.trailingBytes = 2; },
         {"start 1 2", "color 0", "direction down", "trailing 2"}},
        {"no trailing byte",
         [](levels::Level &l) { l.trailingBytes = 0; },
         {"start 1 2", "color 0", "direction down", "trailing 0"}},
        {"short layout",
         [](levels::Level &l) {
             l.shortLayout = true;
             l.startX = l.startY = 0;
         },
         {"layout short"}},
        {"a smaller grid",
         [](levels::Level &l) {
             l.width = 6;
             l.height = 3;
             l.set(6, 3, kDeadly);
         },
         {"size 7 4", "start 1 2", "color 0", "direction down"}},
    };
    for (const Case &c : cases) {
        levels::Level level;
        level.startX = 1 * kCellUnits + levels::kStartInset;
        level.startY = 2 * kCellUnits + levels::kStartInset;
        c.change(level);
        level.set(3, 1, kDestroyableFirst);
        const std::string text = levels::formatLevelSource(level, "");
        std::string expected;
        for (const std::string &line : c.header)
            expected += line + "\n";
        EXPECT_EQ(text.substr(0, text.find("\ngrid\n")), expected) << c.what;
        EXPECT_EQ(levels::encodeLevel(parse(text)), levels::encodeLevel(level)) << c.what;
    }
}

// A comment becomes '#' lines at the top; an empty line of it a bare '#'.
TEST(LevelSourceWriter, PutsTheCommentFirst) {
    const std::string text =
        levels::formatLevelSource(levels::Level{}, "Level 40: a test.\n\nmore");
    EXPECT_EQ(text.substr(0, text.find("position")), "# Level 40: a test.\n#\n# more\n");
}

} // namespace
