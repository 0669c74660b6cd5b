// The level editor's model (editor/editmodel.h), the legend it chooses blocks from, and the
// level source's writer, which must give back every level file and source as it was.
#include "editor/editmodel.h"
#include "game/blockcode.h"
#include "game/board.h"
#include "game/level.h"
#include "kit/ogc.h"
#include "levels/legend.h"
#include "levels/rules.h"
#include "levels/source.h"
#include "support/hostdir.h"
#include "support/levelfile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using editor::EditModel;
using namespace blockcode;
using levelformat::kCellUnits;

std::vector<uint8_t> toBytes(const std::string &s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

levels::LevelFile parse(const std::string &text) {
    levels::LevelFile level;
    std::vector<std::string> errors;
    EXPECT_TRUE(levels::parseLevelSource(text, "test", level, errors))
        << (errors.empty() ? "" : errors.front());
    return level;
}

bool contains(const std::vector<std::string> &lines, const std::string &part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.find(part) != std::string::npos;
    });
}

// The game's own loader reading LEVEL as a player's level from a host folder.
struct Loaded {
    support::HostDir host;
    std::unique_ptr<::Level> game = std::make_unique<::Level>();
    std::string printed;

    explicit Loaded(const levels::LevelFile &level) {
        constexpr int kNr = 100; // above the built-in levels
        host.write(support::levelPath(kNr), levels::encodeLevel(level));
        testing::internal::CaptureStdout();
        game->setLevelNr(kNr);
        printed = testing::internal::GetCapturedStdout();
    }
};

// The game reads exactly the editor's level: size, start and every cell.
void expectGameReads(const levels::LevelFile &level) {
    Loaded loaded(level);
    EXPECT_EQ(loaded.printed, "");
    ASSERT_EQ(loaded.game->getWidth(), level.width + 1);
    ASSERT_EQ(loaded.game->getHeight(), level.height + 1);
    int x = -1, y = -1;
    loaded.game->getBallStartPosition(&x, &y);
    EXPECT_EQ(x, level.startX);
    EXPECT_EQ(y, level.startY);
    EXPECT_EQ(loaded.game->getBallStartColor(), level.startColor);
    EXPECT_EQ(loaded.game->getBallStartDirection(), level.startDirection);
    for (int cx = 0; cx <= level.width; ++cx)
        for (int cy = 0; cy <= level.height; ++cy)
            ASSERT_EQ(loaded.game->getBlock(cx, cy), level.at(cx, cy)) << cx << ", " << cy;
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

// The legend table of tools/levels/README.md, for level authors, pairs the same characters and
// codes ("`0` … `8` | 1 … 9" is a run of both).
TEST(Legend, MatchesTheReadmeTable) {
    std::istringstream readme(support::readFile(support::sourcePath("tools/levels/README.md")));
    std::string line;
    while (std::getline(readme, line) && line != "### Legend") {
    }
    const std::string ellipsis = "\u2026";
    int pairs = 0;
    while (std::getline(readme, line) && line.rfind("### ", 0) != 0) {
        if (line.rfind("| `", 0) != 0)
            continue;
        // A '|' in a cell is written "\|"; the columns are split at the others.
        for (size_t at; (at = line.find("\\|")) != std::string::npos;)
            line.replace(at, 2, "\x01");
        std::vector<std::string> columns;
        std::istringstream split(line);
        for (std::string column; std::getline(split, column, '|');)
            columns.push_back(column);
        ASSERT_GE(columns.size(), 3u) << line;
        std::vector<char> cells;
        for (size_t at = columns[1].find('`'); at != std::string::npos;
             at = columns[1].find('`', at + 3))
            cells.push_back(columns[1][at + 1] == '\x01' ? '|' : columns[1][at + 1]);
        std::vector<int> codes;
        std::istringstream numbers(columns[2]);
        for (std::string word; numbers >> word;)
            if (word != ellipsis)
                codes.push_back(std::stoi(word));
        if (columns[1].find(ellipsis) != std::string::npos) {
            ASSERT_EQ(cells.size(), 2u) << line;
            ASSERT_EQ(codes.size(), 2u) << line;
            ASSERT_EQ(cells[1] - cells[0], codes[1] - codes[0]) << line;
            const int first = codes[0], last = codes[1];
            const char firstCell = cells[0];
            for (int i = 1; i < last - first; ++i) {
                cells.insert(cells.end() - 1, static_cast<char>(firstCell + i));
                codes.insert(codes.end() - 1, first + i);
            }
        }
        ASSERT_EQ(cells.size(), codes.size()) << line;
        for (size_t i = 0; i < cells.size(); ++i, ++pairs)
            EXPECT_EQ(levels::codeForCell(cells[i]), codes[i]) << line;
    }
    EXPECT_EQ(pairs, levels::kLegendSize);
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
        levels::LevelFile level;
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
        std::function<void(levels::LevelFile &)> change;
        std::vector<std::string> header; // the lines before the blank line and "grid"
    };
    const Case cases[] = {
        {"start in a cell", [](levels::LevelFile &) {}, {"start 1 2", "color 0", "direction down"}},
        {"start elsewhere",
         [](levels::LevelFile &l) { l.startX = 17; },
         {"position 17 34", "color 0", "direction down"}},
        {"start near the origin",
         [](levels::LevelFile &l) { l.startX = 0; },
         {"position 0 34", "color 0", "direction down"}},
        {"upwards in colour 8",
         [](levels::LevelFile &l) {
             l.startColor = 8;
             l.startDirection = -1;
         },
         {"start 1 2", "color 8", "direction up"}},
        {"two trailing bytes",
         [](levels::LevelFile &l) { l.trailingBytes = 2; },
         {"start 1 2", "color 0", "direction down", "trailing 2"}},
        {"no trailing byte",
         [](levels::LevelFile &l) { l.trailingBytes = 0; },
         {"start 1 2", "color 0", "direction down", "trailing 0"}},
        {"short layout",
         [](levels::LevelFile &l) {
             l.shortLayout = true;
             l.startX = l.startY = 0;
         },
         {"layout short"}},
        {"a smaller grid",
         [](levels::LevelFile &l) {
             l.width = 6;
             l.height = 3;
             l.set(6, 3, kDeadly);
         },
         {"size 7 4", "start 1 2", "color 0", "direction down"}},
    };
    for (const Case &c : cases) {
        levels::LevelFile level;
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
        levels::formatLevelSource(levels::LevelFile{}, "Level 40: a test.\n\nmore");
    EXPECT_EQ(text.substr(0, text.find("position")), "# Level 40: a test.\n#\n# more\n");
}

// A source said again for a changed level keeps what its maker wrote where it was: the comment
// lines, the blank lines and the comments ending header lines; only what changed is written
// anew, a line the level now needs goes after the last header line, one it no longer needs goes.
TEST(LevelSourceRewriter, KeepsWhatTheMakerWroteAroundTheChange) {
    const std::string source = "# A test level.\n"
                               "start 1 1        # top left\n"
                               "# the ball's colour:\n"
                               "color 0\n"
                               "direction down   # falling\n"
                               "trailing 2\n"
                               "\n"
                               "grid  # the field\n"
                               "/------------------\\\n"
                               "[..................]\n"
                               "[..0000............]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "[..................]\n"
                               "L__________________J\n"
                               "# the end\n";
    // The line of SOURCE numbered NR (from 0) and the text put in its place.
    struct Edit {
        int line;
        const char *text;
    };
    struct Case {
        const char *what;
        std::function<void(levels::LevelFile &)> change;
        std::vector<Edit> edits; // each line replaced; a null text removes it
        std::vector<Edit> added; // lines put before line NR of SOURCE
    };
    const Case cases[] = {
        {"nothing", [](levels::LevelFile &) {}, {}, {}},
        {"a cell",
         [](levels::LevelFile &l) { l.set(1, 1, kDeadly); },
         {{9, "[X.................]"}},
         {}},
        {"the start, its comment at its column",
         [](levels::LevelFile &l) { l.startX = 10 * kCellUnits + levels::kStartInset; },
         {{1, "start 10 1       # top left"}},
         {}},
        {"a start no cell says, in units",
         [](levels::LevelFile &l) { l.startX = 20; },
         {{1, "position 20 18   # top left"}},
         {}},
        {"the direction",
         [](levels::LevelFile &l) { l.startDirection = -1; },
         {{4, "direction up     # falling"}},
         {}},
        {"one trailing byte, which needs no line",
         [](levels::LevelFile &l) { l.trailingBytes = 1; },
         {{5, nullptr}},
         {}},
        {"a smaller grid",
         [](levels::LevelFile &l) {
             levels::LevelFile small = l;
             small.cells.fill(0);
             small.width = 3;
             small.height = 2;
             for (int x = 0; x < 4; x++)
                 for (int y = 0; y < 3; y++)
                     small.set(x, y, l.at(x, y));
             l = small;
         },
         {{8, "/---"},
          {9, "[..."},
          {10, "[..0"},
          {11, nullptr},
          {12, nullptr},
          {13, nullptr},
          {14, nullptr},
          {15, nullptr},
          {16, nullptr},
          {17, nullptr},
          {18, nullptr},
          {19, nullptr},
          {20, nullptr},
          {21, nullptr},
          {22, nullptr},
          {23, nullptr}},
         {{6, "size 4 3"}}},
    };
    const levels::LevelFile level = parse(source);
    for (const Case &c : cases) {
        levels::LevelFile changed = level;
        c.change(changed);
        std::vector<std::string> lines;
        std::istringstream in(source);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::string expected;
        for (int i = 0; i < (int)lines.size(); i++) {
            for (const Edit &a : c.added)
                if (a.line == i)
                    expected += std::string(a.text) + "\n";
            const auto edit = std::find_if(c.edits.begin(), c.edits.end(),
                                           [i](const Edit &e) { return e.line == i; });
            if (edit == c.edits.end())
                expected += lines[(size_t)i] + "\n";
            else if (edit->text)
                expected += std::string(edit->text) + "\n";
        }
        const std::string text = levels::rewriteLevelSource(source, changed);
        EXPECT_EQ(text, expected) << c.what;
        EXPECT_EQ(levels::encodeLevel(parse(text)), levels::encodeLevel(changed)) << c.what;
    }
}

// The maker's own ways of writing stay when the level is the same: line ends of Windows, a last
// line without its end, spaces after a row, a "position" that a "start" could say, a
// "trailing 1" not needed. Text that is no source gives the writer's own.
TEST(LevelSourceRewriter, GivesTheSameLevelsSourceBackByteForByte) {
    const std::string grid = "[#]\r\n[.]   \r\n[0]\r\n";
    const std::string windows = "# size and all\r\nsize 3 3\r\nposition 18 18\r\ncolor 0\r\n"
                                "direction down\r\ntrailing 1\r\n\r\ngrid\r\n" +
                                grid + "# end";
    EXPECT_EQ(levels::rewriteLevelSource(windows, parse(windows)), windows);
    levels::LevelFile changed = parse(windows);
    changed.set(1, 0, blockcode::kEmpty);
    const std::string text = levels::rewriteLevelSource(windows, changed);
    EXPECT_EQ(text, "# size and all\r\nsize 3 3\r\nposition 18 18\r\ncolor 0\r\n"
                    "direction down\r\ntrailing 1\r\n\r\ngrid\r\n[.]\r\n[.]   \r\n[0]\r\n# end");
    for (const auto &entry :
         std::filesystem::directory_iterator(support::sourcePath("tools/levels/src"))) {
        const std::string source = support::readFile(entry.path().string());
        EXPECT_EQ(levels::rewriteLevelSource(source, parse(source)), source) << entry.path();
    }
    const levels::LevelFile level = parse(windows);
    EXPECT_EQ(levels::rewriteLevelSource("not a level\n", level),
              levels::formatLevelSource(level, ""));
}

// Whatever changes, the text said again reads back as the changed level and keeps every comment
// line of the source, in its order: changes of each kind, one after another, on every source.
TEST(LevelSourceRewriter, EveryChangeReadsBackWithTheCommentsKept) {
    auto comments = [](const std::string &text) {
        std::vector<std::string> kept;
        std::istringstream in(text);
        bool inGrid = false;
        for (std::string line; std::getline(in, line);) {
            inGrid = inGrid || line.rfind("grid", 0) == 0;
            if (!inGrid && !line.empty() && line[0] == '#')
                kept.push_back(line);
        }
        return kept;
    };
    std::mt19937 random(7);
    for (const auto &entry :
         std::filesystem::directory_iterator(support::sourcePath("tools/levels/src"))) {
        std::string text = support::readFile(entry.path().string());
        const std::vector<std::string> before = comments(text);
        levels::LevelFile level = parse(text);
        if (level.shortLayout)
            continue;
        for (int step = 0; step < 12; step++) {
            const int columns = level.width + 1, rows = level.height + 1;
            switch (random() % 6) {
            case 0:
                level.set((int)(random() % columns), (int)(random() % rows), (int)(random() % 45));
                break;
            case 1:
                level.startX = (int)(random() % (columns * kCellUnits - 8));
                break;
            case 2:
                level.startDirection = -level.startDirection;
                break;
            case 3:
                level.trailingBytes = 1 + (int)(random() % 2);
                break;
            case 4:
                level.startColor = (int)(random() % 9);
                break;
            default: {
                // A smaller or larger grid, its cells as the editor keeps them.
                levels::LevelFile sized = level;
                sized.cells.fill(0);
                sized.width = 3 + (int)(random() % 17);
                sized.height = 3 + (int)(random() % 13);
                for (int x = 0; x <= sized.width && x < columns; x++)
                    for (int y = 0; y <= sized.height && y < rows; y++)
                        sized.set(x, y, level.at(x, y));
                sized.startX = sized.startY = levels::kStartInset;
                level = sized;
            }
            }
            text = levels::rewriteLevelSource(text, level);
            EXPECT_EQ(levels::encodeLevel(parse(text)), levels::encodeLevel(level))
                << entry.path() << " step " << step << "\n"
                << text;
            EXPECT_EQ(comments(text), before) << entry.path() << " step " << step;
        }
    }
}

// ---------------------------------------------------------------- the editor's model

// A new level: 20 x 16, framed, the ball inside going down in colour 0, nothing to undo or save;
// the game loads it as it is, and its only problem is that there is nothing to destroy.
TEST(EditModel, NewLevelIsAFramedFieldTheGameLoads) {
    EditModel model;
    EXPECT_EQ(model.columns(), levels::kColumns);
    EXPECT_EQ(model.rows(), levels::kRows);
    struct Cell {
        int x, y, code;
    };
    const int r = levels::kColumns - 1, b = levels::kRows - 1;
    // clang-format off
    const Cell cells[] = {
        {0, 0, kFrameTopLeft},    {5, 0, kFrameTop},    {r, 0, kFrameTopRight},
        {0, 7, kFrameLeft},       {1, 1, kEmpty},       {r, 7, kFrameRight},
        {0, b, kFrameBottomLeft}, {5, b, kFrameBottom}, {r, b, kFrameBottomRight},
        {r - 1, b - 1, kEmpty},
    };
    // clang-format on
    for (const Cell &c : cells)
        EXPECT_EQ(model.block(c.x, c.y), c.code) << c.x << ", " << c.y;
    EXPECT_EQ(model.level().startX, kCellUnits + levels::kStartInset);
    EXPECT_EQ(model.level().startY, kCellUnits + levels::kStartInset);
    EXPECT_EQ(model.level().startColor, 0);
    EXPECT_EQ(model.level().startDirection, EditModel::kDown);
    EXPECT_FALSE(model.modified());
    EXPECT_FALSE(model.canUndo());
    EXPECT_EQ(model.problems(), std::vector<std::string>{
                                    "no destroyable block: the level would be finished at once"});
    expectGameReads(model.level());

    model.choose(kDestroyableFirst);
    model.place(5, 5);
    EXPECT_EQ(model.problems(), std::vector<std::string>{});
    expectGameReads(model.level());
}

// Single edits and drags: what they change and how many undo steps they leave. Each starts from a
// new level with red chosen.
TEST(EditModel, EditsChangeCellsAndLeaveOneStepEach) {
    struct Case {
        const char *what;
        std::function<void(EditModel &)> act;
        int steps;
        bool modified;                          // false when the edits cancel out
        std::vector<std::pair<int, int>> red;   // cells that must hold red blocks
        std::vector<std::pair<int, int>> empty; // cells that must be empty
    };
    const Case cases[] = {
        {"place", [](EditModel &m) { EXPECT_TRUE(m.place(4, 4)); }, 1, true, {{4, 4}}, {{5, 4}}},
        {"place twice in a cell",
         [](EditModel &m) {
             EXPECT_TRUE(m.place(4, 4));
             EXPECT_FALSE(m.place(4, 4));
         },
         1,
         true,
         {{4, 4}},
         {}},
        {"place outside", [](EditModel &m) { EXPECT_FALSE(m.place(20, 4)); }, 0, false, {}, {}},
        {"erase an empty cell",
         [](EditModel &m) { EXPECT_FALSE(m.erase(4, 4)); },
         0,
         false,
         {},
         {}},
        {"place then erase",
         [](EditModel &m) {
             m.place(4, 4);
             EXPECT_TRUE(m.erase(4, 4));
         },
         2,
         false,
         {},
         {{4, 4}}},
        {"erase the frame",
         [](EditModel &m) { EXPECT_TRUE(m.erase(0, 3)); },
         1,
         true,
         {},
         {{0, 3}}},
        {"a drag in two jumps",
         [](EditModel &m) {
             m.beginStroke(EditModel::Stroke::kPlace);
             m.strokeTo(2, 2);
             m.strokeTo(6, 2);
             m.strokeTo(6, 5);
             m.endStroke();
         },
         1,
         true,
         {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {6, 3}, {6, 4}, {6, 5}},
         {{7, 2}, {5, 3}}},
        {"a drag that leaves the grid",
         [](EditModel &m) {
             m.beginStroke(EditModel::Stroke::kPlace);
             m.strokeTo(17, 3);
             m.strokeTo(22, 3);
             m.endStroke();
         },
         1,
         true,
         {{17, 3}, {18, 3}, {19, 3}},
         {}},
        {"an erasing drag",
         [](EditModel &m) {
             m.place(3, 3);
             m.place(4, 3);
             m.beginStroke(EditModel::Stroke::kErase);
             m.strokeTo(2, 3);
             m.strokeTo(5, 3);
             m.endStroke();
         },
         3,
         false,
         {},
         {{3, 3}, {4, 3}}},
        {"a place during a drag",
         [](EditModel &m) {
             m.beginStroke(EditModel::Stroke::kPlace);
             m.strokeTo(2, 3);
             m.place(9, 9);
             m.strokeTo(3, 3);
             m.endStroke();
         },
         1,
         true,
         {{2, 3}, {3, 3}, {9, 9}},
         {}},
        {"a drag over empty cells erasing",
         [](EditModel &m) {
             m.beginStroke(EditModel::Stroke::kErase);
             m.strokeTo(2, 3);
             m.strokeTo(5, 3);
             m.endStroke();
         },
         0,
         false,
         {},
         {}},
    };
    for (const Case &c : cases) {
        EditModel model;
        model.choose(kDestroyableFirst);
        c.act(model);
        EXPECT_EQ(model.undoSteps(), c.steps) << c.what;
        EXPECT_EQ(model.modified(), c.modified) << c.what;
        for (const auto &[x, y] : c.red)
            EXPECT_EQ(model.block(x, y), kDestroyableFirst) << c.what << ": " << x << ", " << y;
        for (const auto &[x, y] : c.empty)
            EXPECT_EQ(model.block(x, y), kEmpty) << c.what << ": " << x << ", " << y;
    }
}

// A fast drag reaches the mouse's positions far apart: every line between them is filled without
// a gap (each cell touches the next), and the whole drag is undone at once.
TEST(EditModel, FastDragLeavesNoGapsAndIsOneStep) {
    const int points[][2] = {{1, 1}, {18, 6}, {3, 14}, {3, 2}, {12, 13}};
    EditModel model;
    model.choose(kBrickWall);
    model.beginStroke(EditModel::Stroke::kPlace);
    for (const auto &p : points)
        model.strokeTo(p[0], p[1]);
    model.endStroke();
    EXPECT_EQ(model.undoSteps(), 1);
    for (size_t i = 1; i < std::size(points); ++i) {
        const int x0 = points[i - 1][0], y0 = points[i - 1][1];
        const int x1 = points[i][0], y1 = points[i][1];
        const int length = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        // At each step along the longer axis, a cell next to the exact line is filled.
        for (int step = 0; step <= length; ++step) {
            const double x = x0 + static_cast<double>(step) * (x1 - x0) / length;
            const double y = y0 + static_cast<double>(step) * (y1 - y0) / length;
            bool filled = false;
            for (const double cx : {std::floor(x), std::ceil(x)})
                for (const double cy : {std::floor(y), std::ceil(y)})
                    filled = filled ||
                             model.block(static_cast<int>(cx), static_cast<int>(cy)) == kBrickWall;
            EXPECT_TRUE(filled) << "line " << i << " at " << x << ", " << y;
        }
    }
    EXPECT_TRUE(model.undo());
    EXPECT_FALSE(model.modified());
    EXPECT_EQ(model.level().cells, EditModel().level().cells);
}

// Undo and redo walk the edits back and forth; a new edit drops what could be redone; undoing
// to the level last saved leaves nothing to save.
TEST(EditModel, UndoAndRedo) {
    EditModel model;
    model.choose(kDeadly);
    model.place(2, 2);
    model.place(3, 2);
    model.markSaved();
    model.place(4, 2);
    EXPECT_TRUE(model.modified());
    EXPECT_TRUE(model.undo());
    EXPECT_FALSE(model.modified());
    EXPECT_TRUE(model.undo());
    EXPECT_EQ(model.block(3, 2), kEmpty);
    EXPECT_EQ(model.block(2, 2), kDeadly);
    EXPECT_TRUE(model.modified());
    EXPECT_TRUE(model.redo());
    EXPECT_EQ(model.block(3, 2), kDeadly);
    EXPECT_TRUE(model.canRedo());
    model.place(9, 9);
    EXPECT_FALSE(model.canRedo());
    EXPECT_FALSE(model.redo());
    EXPECT_EQ(model.block(4, 2), kEmpty);
    EXPECT_EQ(model.undoSteps(), 3);
    while (model.undo()) {
    }
    EXPECT_EQ(model.level().cells, EditModel().level().cells);
}

// At most kUndoSteps steps are kept: the oldest edits stay when the history is used up.
TEST(EditModel, KeepsTheLatestHundredSteps) {
    constexpr int kExtra = 5;
    EditModel model;
    model.choose(kBrickWall);
    for (int i = 0; i < EditModel::kUndoSteps + kExtra; ++i)
        model.place(1 + i % 18, 1 + i / 18);
    EXPECT_EQ(model.undoSteps(), EditModel::kUndoSteps);
    int undone = 0;
    while (model.undo())
        ++undone;
    EXPECT_EQ(undone, EditModel::kUndoSteps);
    for (int i = 0; i < EditModel::kUndoSteps + kExtra; ++i)
        EXPECT_EQ(model.block(1 + i % 18, 1 + i / 18), i < kExtra ? kBrickWall : kEmpty) << i;
}

// The largest grid the editor makes is on the screen whole in every TV mode: the game's ball stays
// within the cells the screen holds, and draws the field's cells at screencell's size.
TEST(EditModel, LargestGridFitsEveryTvMode) {
    struct Mode {
        const char *name;
        const GXRModeObj &mode;
        int cellHeight;
    };
    const Mode modes[] = {
        {"NTSC", TVNtsc480IntDf, screencell::kHeightNtsc},
        {"PAL", TVPal528IntDf, screencell::kHeightOther},
        {"MPAL", TVMpal480IntDf, screencell::kHeightOther},
    };
    for (const Mode &m : modes) {
        EXPECT_LE(EditModel::kMaxColumns * screencell::kWidth, m.mode.fbWidth) << m.name;
        EXPECT_LE(EditModel::kMaxRows * m.cellHeight, m.mode.xfbHeight) << m.name;
    }
    EXPECT_LE(EditModel::kMaxColumns * EditModel::kMaxRows, levelformat::kMaxCells);
    EXPECT_EQ(EditModel::kMaxColumns * EditModel::kMaxRows, levelformat::kGridBytes);
}

// The ball's start goes on an empty cell of the grid only; its colour is 0..8 and its direction
// down or up. Each change is a step that undo takes back; a refusal changes nothing.
TEST(EditModel, StartColourAndDirection) {
    struct Case {
        const char *what;
        std::function<bool(EditModel &)> act;
        bool accepted;
        int startX, startY, colour, direction;
    };
    const int inset = levels::kStartInset;
    const Case cases[] = {
        {"start on an empty cell", [](EditModel &m) { return m.setStart(7, 9); }, true,
         7 * kCellUnits + inset, 9 * kCellUnits + inset, 0, 1},
        {"start on the frame", [](EditModel &m) { return m.setStart(0, 9); }, false, 0, 0, 0, 1},
        {"start on a block", [](EditModel &m) { return m.setStart(5, 5); }, false, 0, 0, 0, 1},
        {"start outside", [](EditModel &m) { return m.setStart(7, 16); }, false, 0, 0, 0, 1},
        {"start left of the grid", [](EditModel &m) { return m.setStart(-1, 3); }, false, 0, 0, 0,
         1},
        {"colour 8", [](EditModel &m) { return m.setStartColour(8); }, true, 0, 0, 8, 1},
        {"colour 9", [](EditModel &m) { return m.setStartColour(9); }, false, 0, 0, 0, 1},
        {"colour -1", [](EditModel &m) { return m.setStartColour(-1); }, false, 0, 0, 0, 1},
        {"up", [](EditModel &m) { return m.setDirection(EditModel::kUp); }, true, 0, 0, 0, -1},
        {"direction 0", [](EditModel &m) { return m.setDirection(0); }, false, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        EditModel model;
        model.choose(kDestroyableFirst);
        model.place(5, 5);
        const levels::LevelFile before = model.level();
        EXPECT_EQ(c.act(model), c.accepted) << c.what;
        const levels::LevelFile &l = model.level();
        EXPECT_EQ(l.startX, c.startX ? c.startX : before.startX) << c.what;
        EXPECT_EQ(l.startY, c.startY ? c.startY : before.startY) << c.what;
        EXPECT_EQ(l.startColor, c.colour) << c.what;
        EXPECT_EQ(l.startDirection, c.direction) << c.what;
        EXPECT_EQ(model.undoSteps(), c.accepted ? 2 : 1) << c.what;
        if (c.accepted) {
            const levels::LevelFile after = l;
            model.undo();
            EXPECT_EQ(levels::encodeLevel(model.level()), levels::encodeLevel(before)) << c.what;
            expectGameReads(after);
        }
    }
}

// A resize keeps the cells both sizes share and moves a start left outside to the nearest cell;
// the game reads the smaller level as the editor holds it (its grid bytes laid out by its rows).
TEST(EditModel, ResizeKeepsWhatFits) {
    struct Case {
        int columns, rows;
        bool accepted;
    };
    const Case cases[] = {
        {10, 8, true},  {20, 16, true}, {3, 3, true},    {20, 5, true},   {7, 16, true},
        {2, 10, false}, {10, 2, false}, {21, 16, false}, {20, 17, false}, {0, 0, false},
    };
    for (const Case &c : cases) {
        EditModel model;
        model.choose(kDestroyableFirst + 2);
        model.place(1, 2);
        model.place(18, 14);
        model.setStart(12, 9);
        model.setCursor(19, 15);
        const levels::LevelFile before = model.level();
        const std::string what = std::to_string(c.columns) + " x " + std::to_string(c.rows);
        EXPECT_EQ(model.resize(c.columns, c.rows), c.accepted) << what;
        if (!c.accepted) {
            EXPECT_EQ(levels::encodeLevel(model.level()), levels::encodeLevel(before)) << what;
            continue;
        }
        EXPECT_EQ(model.columns(), c.columns) << what;
        EXPECT_EQ(model.rows(), c.rows) << what;
        for (const auto &[x, y] : {std::pair{1, 2}, std::pair{18, 14}})
            EXPECT_EQ(model.block(x, y), x < c.columns && y < c.rows ? kDestroyableFirst + 2 : -1)
                << what;
        // The frame's top-left corner and the top edge stay; cells beyond the old size are empty.
        EXPECT_EQ(model.block(0, 0), kFrameTopLeft) << what;
        EXPECT_EQ(model.startCellX(), std::min(12, c.columns - 1)) << what;
        EXPECT_EQ(model.startCellY(), std::min(9, c.rows - 1)) << what;
        EXPECT_EQ(model.level().startX % kCellUnits, levels::kStartInset) << what;
        EXPECT_EQ(model.cursorX(), c.columns - 1) << what;
        EXPECT_EQ(model.cursorY(), c.rows - 1) << what;
        expectGameReads(model.level());
        // The text says the size, and reads back the same.
        EXPECT_EQ(levels::encodeLevel(parse(levels::formatLevelSource(model.level(), what))),
                  levels::encodeLevel(model.level()))
            << what;
        if (c.columns != 20 || c.rows != 16) {
            EXPECT_EQ(model.undoSteps(), 4) << what;
            // Back to full size, what was cut off is gone; undo brings it back.
            model.resize(levels::kColumns, levels::kRows);
            EXPECT_EQ(model.block(19, 15), kEmpty) << what;
            EXPECT_TRUE(model.undo());
            EXPECT_TRUE(model.undo());
            EXPECT_EQ(levels::encodeLevel(model.level()), levels::encodeLevel(before)) << what;
        } else {
            EXPECT_EQ(model.undoSteps(), 3) << what;
        }
    }
}

// The frame is drawn round the grid's current size; a start on it moves inside; the level then
// has a closed frame, as the checks of the built-in levels want.
TEST(EditModel, FrameGoesRoundTheCurrentSize) {
    EditModel model;
    ASSERT_TRUE(model.resize(8, 6));
    ASSERT_TRUE(model.setStart(7, 5));
    model.drawFrame();
    EXPECT_EQ(model.undoSteps(), 3);
    // clang-format off
    const char *expected[] = {
        "/------\\",
        "[......]",
        "[......]",
        "[......]",
        "[......]",
        "L______J",
    };
    // clang-format on
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(model.block(x, y), levels::codeForCell(expected[y][x])) << x << ", " << y;
    EXPECT_EQ(model.startCellX(), 1);
    EXPECT_EQ(model.startCellY(), 1);
    model.choose(kDestroyableFirst);
    model.place(4, 3);
    levels::CheckOptions options;
    options.playerLevel = true;
    EXPECT_EQ(levels::checkLevel(model.level(), options), std::vector<std::string>{});
    EXPECT_EQ(model.problems(), std::vector<std::string>{});
    expectGameReads(model.level());
}

// What keeps a level from being played, as the problems list names it.
TEST(EditModel, ProblemsNameWhatKeepsALevelFromBeingPlayed) {
    struct Case {
        const char *what;
        std::function<void(EditModel &)> act;
        const char *problem; // a part of a problem expected, or "" for none at all
    };
    const Case cases[] = {
        {"nothing to destroy", [](EditModel &) {}, "no destroyable block"},
        {"a red block", [](EditModel &m) { m.place(5, 5); }, ""},
        {"a block on the start",
         [](EditModel &m) {
             m.place(5, 5);
             m.place(m.startCellX(), m.startCellY());
         },
         "the ball starts on block"},
        {"blue without a colour block",
         [](EditModel &m) {
             m.choose(kDestroyableFirst + 1);
             m.place(5, 5);
         },
         "blocks of colour 1 need a ball of that colour"},
        {"a red block walled in",
         [](EditModel &m) {
             m.place(5, 5);
             m.choose(kBrickWall);
             for (const auto &[x, y] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}})
                 m.place(x, y);
         },
         "cannot be reached"},
        {"an open frame and a light blue crate",
         [](EditModel &m) {
             m.place(5, 5);
             m.erase(0, 5);
             m.choose(kMovableLast);
             m.place(8, 8);
         },
         ""},
    };
    for (const Case &c : cases) {
        EditModel model;
        model.choose(kDestroyableFirst);
        c.act(model);
        const std::vector<std::string> problems = model.problems();
        if (*c.problem == '\0') {
            EXPECT_EQ(problems, std::vector<std::string>{}) << c.what;
        } else {
            EXPECT_TRUE(contains(problems, c.problem))
                << c.what << ": " << ::testing::PrintToString(problems);
        }
    }
}

// The keyboard chooses by the legend's characters; the palette steps round; the cursor stays in
// the grid.
TEST(EditModel, ChoosingAndTheCursor) {
    struct Letter {
        char c;
        int code; // -1: refused, the choice stays
    };
    const Letter letters[] = {
        {'0', kDestroyableFirst},
        {'8', kDestroyableLast},
        {'A', kColourBlockFirst},
        {'I', kColourBlockLast},
        {'a', kMovableFirst},
        {'i', kMovableLast},
        {'X', kDeadly},
        {'%', kFiller},
        {'#', kBrickWall},
        {'+', kBarJunction},
        {'.', kEmpty},
        {'9', -1},
        {'J', kFrameBottomRight},
        {' ', -1},
        {'?', -1},
    };
    EditModel model;
    for (const Letter &l : letters) {
        model.choose(kWallPost);
        EXPECT_EQ(model.chooseByLetter(l.c), l.code >= 0) << l.c;
        EXPECT_EQ(model.chosen(), l.code >= 0 ? l.code : kWallPost) << l.c;
    }
    EXPECT_FALSE(model.choose(kTiles));
    model.choose(levels::legendBegin()->code);
    model.chooseNext(-1);
    EXPECT_EQ(model.chosen(), (levels::legendEnd() - 1)->code);
    model.chooseNext(2);
    EXPECT_EQ(model.chosen(), (levels::legendBegin() + 1)->code);

    struct Move {
        int dx, dy, x, y;
    };
    const Move moves[] = {{-5, -5, 0, 0}, {3, 2, 3, 2}, {100, 0, 19, 2}, {0, 100, 19, 15}};
    model.setCursor(0, 0);
    for (const Move &m : moves) {
        model.moveCursor(m.dx, m.dy);
        EXPECT_EQ(model.cursorX(), m.x);
        EXPECT_EQ(model.cursorY(), m.y);
    }
}

// A level in the short layout has no start: the editor gives it one, and so has a change to save.
TEST(EditModel, OpensTheShortLayoutWithAStart) {
    levels::LevelFile empty;
    std::string error;
    ASSERT_TRUE(levels::decodeShortLevel(
        toBytes(support::readFile(support::sourcePath("levels/empty"))), empty, error));
    EditModel model(empty);
    EXPECT_FALSE(model.level().shortLayout);
    EXPECT_EQ(model.startCellX(), 1);
    EXPECT_EQ(model.startCellY(), 1);
    EXPECT_TRUE(model.modified());
    EXPECT_FALSE(model.canUndo());

    EditModel builtIn(parse(support::readFile(support::sourcePath("tools/levels/src/level3.txt"))));
    EXPECT_FALSE(builtIn.modified());
    EXPECT_EQ(builtIn.cursorX(), 3);
    EXPECT_EQ(builtIn.cursorY(), 1);
}

// A pasted level becomes the model's as an opened one does: sizes the grid array cannot hold,
// which nothing read from bytes has, are fitted, so that no edit, undo or draw reaches past the
// array; the short layout gets a start. Each is one undo step.
TEST(EditModel, ReplaceFitsWhatItIsGiven) {
    levels::LevelFile shortLayout;
    std::string error;
    ASSERT_TRUE(levels::decodeShortLevel(
        toBytes(support::readFile(support::sourcePath("levels/empty"))), shortLayout, error));
    const struct {
        const char *name;
        int32_t width, height; // last column and row
        bool shortLayout;
        int columns, rows; // what the model edits
    } cases[] = {
        {"40 x 32", 39, 31, false, 20, 16},     {"1 x 1280", 0, 1279, false, 20, 16},
        {"1280 x 1", 1279, 0, false, 20, 16},   {"widest", 2147483647, 15, false, 20, 16},
        {"negative", -5, 3, false, 20, 16},     {"one cell", 0, 0, false, 1, 1},
        {"short layout", 19, 15, true, 20, 16},
    };
    for (const auto &c : cases) {
        levels::LevelFile given = c.shortLayout ? shortLayout : levels::LevelFile{};
        given.width = c.width;
        given.height = c.height;
        EditModel model;
        model.setCursor(19, 15);
        model.replace(given);
        EXPECT_EQ(model.columns(), c.columns) << c.name;
        EXPECT_EQ(model.rows(), c.rows) << c.name;
        EXPECT_TRUE(model.inGrid(model.cursorX(), model.cursorY())) << c.name;
        EXPECT_TRUE(model.inGrid(model.startCellX(), model.startCellY())) << c.name;
        EXPECT_FALSE(model.level().shortLayout) << c.name;
        EXPECT_EQ(model.undoSteps(), 1) << c.name;
        // Edits everywhere, as a player's hands and the screen's drawing reach them.
        model.choose(kDeadly);
        for (int x = -1; x <= model.columns(); x++)
            for (int y = -1; y <= model.rows(); y++)
                model.place(x, y);
        long sum = 0;
        for (int x = 0; x < model.columns(); x++)
            for (int y = 0; y < model.rows(); y++)
                sum += model.block(x, y);
        EXPECT_EQ(sum, (long)kDeadly * model.columns() * model.rows()) << c.name;
        const std::vector<uint8_t> file = levels::encodeLevel(model.level());
        EXPECT_EQ(Level::problemWith(file.data(), file.size()), "") << c.name;
        EXPECT_TRUE(model.undo()) << c.name;
    }
}

} // namespace
