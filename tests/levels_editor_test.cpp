// The level editor end to end, through its own input (the mouse, typed letters and Ctrl keys in
// an input script, as a player's hands give them): a level built, saved, judged, played by the
// solver's route in the real game and found by the game after level 33; a play-test that comes
// back to the editor; changes kept when the window is closed, and when a signal ends it; a text
// source saved with what its maker wrote.
#include "editor/editor.h"
#include "editor/editorfiles.h"
#include "game/blockcode.h"
#include "levels/levelfile.h"
#include "levels/sharecode.h"
#include "levels/source.h"
#include "solver/verdict.h"
#include "support/gamerun.h"
#include "support/golden.h"
#include "support/hostdir.h"
#include "support/levelfile.h"
#include "support/trace.h"
#include "wii/gamecubegraphic.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using support::GameRun;
using support::runGame;
using support::TempDir;

namespace {

// The mouse at the point (X, Y) of the game's units, as a script line gives it: the picture's
// pixel where the editor draws that point (NTSC).
std::string at(int x, int y) {
    support::HostDir kit;
    vmode = &TVNtsc480IntDf; // the video mode (NTSC) the picture's pixels are worked out in
    int px = 0, py = 0;
    logical_to_screen(x, y, &px, &py);
    return " @" + std::to_string(px) + "," + std::to_string(py);
}

// The mouse at the middle of the field's cell (C, R).
std::string cell(int c, int r) {
    return at(editorlayout::kFieldX + c * 22 + 11, editorlayout::kFieldY + r * 22 + 11);
}

// Presses BUTTON COUNT times, a frame each with a frame between.
std::string presses(const char *button, int count) {
    std::string s;
    for (int i = 0; i < count; i++)
        s += std::string("1 ") + button + "\n1 -\n";
    return s;
}

std::vector<uint8_t> fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The editor's menu: START, then down to item ITEM and A.
std::string menu(int item) {
    return "1 START\n1 -\n" + presses("DOWN", item) + "1 A\n2 -\n";
}
// Its items used here, by their place in it.
constexpr int kNarrower = 9, kShorter = 11, kFrameRound = 12, kLeave = 13;

} // namespace

TEST(EditorEndToEnd, BuildsSavesAndTheGamePlaysItsLevel) {
    TempDir dir;
    // A new level: the frame round a 20 x 16 grid, the ball at the top left going down. Made
    // 10 x 8 through the menu, its frame drawn round again; a row of red blocks dragged on row 5
    // from column 1 to 7, a skull put down and taken back, the row's last block erased with the
    // right button, saved with Ctrl+S, and the editor left through its menu.
    std::string script = "5 -\n";
    for (int i = 0; i < 10; i++)
        script += menu(kNarrower);
    for (int i = 0; i < 8; i++)
        script += menu(kShorter);
    script += menu(kFrameRound);
    script += "1 -" + cell(1, 5) +
              " '0\n"
              "1 MOUSE1\n"
              "1 MOUSE1" +
              cell(4, 5) +
              "\n"
              "1 MOUSE1" +
              cell(7, 5) +
              "\n"
              "1 -\n"
              "1 -" +
              cell(4, 3) +
              " 'X\n"
              "1 MOUSE1\n"
              "1 - '^Z\n"
              "1 MOUSE2" +
              cell(7, 5) +
              "\n"
              "1 - '^S\n"
              "40 -\n" +
              menu(kLeave);
    dir.write("build.txt", script);
    GameRun edit = runGame(dir, "--headless --edit --input build.txt --frames 1000");
    ASSERT_EQ(edit.status, 0) << edit.out << edit.err;
    EXPECT_NE(edit.out.find("Editor: Saved as level 34"), std::string::npos) << edit.out;
    EXPECT_NE(edit.out.find("Editor: can be cleared"), std::string::npos) << edit.out;

    const std::string saved = dir.file("data/quenora/levels/level34");
    const std::vector<uint8_t> bytes = fileBytes(saved);
    levels::LevelFile level;
    std::string error;
    ASSERT_TRUE(levels::decodeLevel(bytes, level, error)) << error;
    EXPECT_EQ(level.width + 1, 10);
    EXPECT_EQ(level.height + 1, 8);
    for (int x = 1; x <= 7; x++)
        EXPECT_EQ(level.at(x, 5), x < 7 ? blockcode::kDestroyableFirst : blockcode::kEmpty) << x;
    EXPECT_EQ(level.at(4, 3), blockcode::kEmpty) << "the skull was taken back";
    EXPECT_EQ(level.at(0, 5), blockcode::kFrameLeft);
    EXPECT_EQ(level.at(9, 7), blockcode::kFrameBottomRight) << "the frame round the new size";

    // The solver's route for it, played in the real game as the player's level 34.
    solver::Verdict verdict;
    {
        support::HostDir kit;
        solver::prepare();
        verdict = solver::judgeLevel(solver::Subject::ofFile(34, bytes));
    }
    ASSERT_EQ(verdict.outcome, solver::Outcome::kClearable) << verdict.line;
    dir.write("route.txt", solver::replayScript(verdict.route, "# the editor's level\n"));
    GameRun play = runGame(dir, "--headless --level 34 --input route.txt --trace play.json");
    ASSERT_EQ(play.status, 0) << play.err;
    const auto trace = support::readTrace(dir.file("play.json"));
    const int cleared = support::firstFrameWhere(trace, [](const support::Frame &f) {
        return f.at("title") == 0 && f.at("level") == 34 && f.at("destroyable") == 0;
    });
    ASSERT_GT(cleared, 0) << "the route clears the saved level";
    EXPECT_EQ(trace[(size_t)cleared - 1].at("lives"), trace[10].at("lives")) << "no life lost";

    // After level 33 the game goes on into it.
    const std::string replay = std::string(QUENORA_SOURCE_DIR) + "/tests/replays/level33.txt";
    GameRun on = runGame(dir, "--headless --level 33 --input " + support::shellQuoted(replay) +
                                  " --trace on.json");
    ASSERT_EQ(on.status, 0) << on.err;
    const auto after = support::readTrace(dir.file("on.json"));
    const int next = support::firstFrame(after, "level", 34);
    ASSERT_GT(next, 0) << "after level 33 comes the level made in the editor";
    EXPECT_EQ(after[(size_t)next + 5].at("destroyable"), 6);
}

TEST(EditorEndToEnd, PlayTestComesBackAndClosingKeepsTheChanges) {
    TempDir dir;
    // A red block put on a new level, play-tested (Ctrl+P), left through the game's own
    // menu (Select Player, then the title's "Exit"), and the window closed without saving.
    const std::string script = "5 -\n"
                               "1 -" +
                               cell(5, 14) +
                               " '0\n"
                               "1 MOUSE1\n"
                               "40 -\n"
                               "1 - '^P\n"
                               "100 -\n"
                               "1 START\n5 -\n" +
                               presses("DOWN", 4) + "1 A\n10 -\n" + presses("DOWN", 2) +
                               "1 A\n"
                               "20 -\n"
                               "1 CLOSE\n";
    dir.write("test.txt", script);
    GameRun edit = runGame(dir, "--headless --edit --input test.txt --frames 400 --trace t.json");
    ASSERT_EQ(edit.status, 0) << edit.out << edit.err;
    EXPECT_NE(edit.out.find("Editor: Back from the play-test"), std::string::npos) << edit.out;

    // The play-test played the level as edited, as level 34 of a new game.
    const auto trace = support::readTrace(dir.file("t.json"));
    ASSERT_GT(trace.size(), 100u);
    EXPECT_EQ(trace.front().at("level"), 34);
    EXPECT_EQ(trace.front().at("destroyable"), 1) << "the block put on";
    EXPECT_EQ(trace.front().at("lives"), trace.back().at("lives"));

    // Closed with the change not saved: it is kept as a text source.
    std::ifstream kept(dir.file("data/quenora/levels/unsaved.txt"));
    const std::string text((std::istreambuf_iterator<char>(kept)), {});
    levels::LevelFile back;
    std::vector<std::string> errors;
    ASSERT_TRUE(levels::parseLevelSource(text, "unsaved.txt", back, errors)) << text;
    EXPECT_EQ(back.at(5, 14), blockcode::kDestroyableFirst);
}

// The menu's items take a click (a tap on the page): a block put on, then the menu's fifth
// item, Undo, clicked where it stands over the field. The button held on after the menu closed
// draws nothing there, so the level ends as it began, with nothing to keep.
TEST(EditorEndToEnd, AClickOnAMenuItemChoosesIt) {
    TempDir dir;
    const std::string undo = at(editorlayout::kFieldX + 40, 28 + 30 * 4 + 15);
    dir.write("test.txt", "5 -\n1 -" + cell(5, 14) + " '0\n1 MOUSE1\n5 -\n1 START\n5 -\n1 -" +
                              undo + "\n1 MOUSE1\n10 MOUSE1\n5 -\n1 CLOSE\n");
    GameRun edit = runGame(dir, "--headless --edit --input test.txt --frames 100");
    ASSERT_EQ(edit.status, 0) << edit.out << edit.err;
    EXPECT_NE(edit.out.find("Editor: Undone"), std::string::npos) << edit.out;
    EXPECT_FALSE(std::ifstream(dir.file("data/quenora/levels/unsaved.txt")).good()) << edit.out;
}

// A file named that is not there yet is a new level, which saving makes: in the text source
// format for a name ending in .txt, in the game's own for another.
TEST(EditorEndToEnd, ANamedFileNotThereYetIsMadeBySaving) {
    TempDir dir;
    dir.write("save.txt", "5 -\n1 -" + cell(5, 14) + " '0\n1 MOUSE1\n1 - '^S\n5 -\n");
    for (const char *name : {"mine.txt", "mine"}) {
        GameRun edit = runGame(dir, std::string("--headless --edit ") + name +
                                        " --input save.txt --frames 12");
        ASSERT_EQ(edit.status, 0) << edit.err;
        EXPECT_NE(edit.out.find(std::string("saving makes ") + name), std::string::npos)
            << edit.out;
        const std::vector<uint8_t> bytes = fileBytes(dir.file(name));
        levels::LevelFile level;
        std::string error;
        std::vector<std::string> errors;
        ASSERT_TRUE(std::string(name) == "mine"
                        ? levels::decodeLevel(bytes, level, error)
                        : levels::parseLevelSource(std::string(bytes.begin(), bytes.end()), name,
                                                   level, errors))
            << name << ": " << error;
        EXPECT_EQ(level.at(5, 14), blockcode::kDestroyableFirst) << name;
    }
}

// A new level takes the first number from 34 that neither the host folder nor the data folder
// has a level for, and the file that was there is left as it is.
TEST(EditorEndToEnd, ANewLevelTakesTheFirstNumberNeitherFolderHas) {
    TempDir dir;
    dir.write("levels/level34", "the host folder's");
    dir.write("data/quenora/levels/level35", "the data folder's");
    dir.write("save.txt", "5 -\n1 -" + cell(5, 14) + " '0\n1 MOUSE1\n1 - '^S\n5 -\n");
    GameRun edit = runGame(dir, "--headless --edit --input save.txt --frames 12");
    ASSERT_EQ(edit.status, 0) << edit.err;
    EXPECT_NE(edit.out.find("Editor: Saved as level 36"), std::string::npos) << edit.out;
    levels::LevelFile level;
    std::string error;
    ASSERT_TRUE(
        levels::decodeLevel(fileBytes(dir.file("data/quenora/levels/level36")), level, error))
        << error;
    EXPECT_EQ(level.at(5, 14), blockcode::kDestroyableFirst);
    const std::vector<uint8_t> kept = fileBytes(dir.file("data/quenora/levels/level35"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the data folder's");
}

// A file the editor cannot read is left as it is: the editor says why, edits a new level instead,
// and Ctrl+S makes a level of the player's own rather than saving over the file. A source with a
// row a cell short, one over the 64 KiB read, a level file of a grid the field does not show, and
// an empty file.
TEST(EditorEndToEnd, AFileItCannotReadIsNeverSavedOver) {
    TempDir dir;
    levels::LevelFile level3;
    std::string error;
    ASSERT_TRUE(levels::decodeLevel(fileBytes(std::string(QUENORA_SOURCE_DIR) + "/levels/level3"),
                                    level3, error))
        << error;
    std::string source = levels::formatLevelSource(level3, "Level 3, a row cut");
    const size_t row1 = source.find('\n', source.find("grid\n") + 5) + 1;
    source.erase(row1, 1);
    const std::string big = support::LevelFile(40, 32).bytes();
    const struct {
        const char *name;
        std::string bytes;
        const char *says;
    } cases[] = {
        {"short.txt", source, "short.txt:9: grid row 1 has 19 cells, expected 20"},
        {"long.txt", std::string(70000, '#'), "long.txt: "},
        {"big", big, "big: not a level: bad grid size in its header (last column 39, last row 31"},
        {"empty", "", "empty: not a level: it is empty"},
    };
    dir.write("save.txt", "5 -\n1 -" + cell(5, 14) + " '0\n1 MOUSE1\n1 - '^S\n5 -\n");
    for (const auto &c : cases) {
        dir.write(c.name, c.bytes);
        GameRun edit = runGame(dir, std::string("--headless --edit ") + c.name +
                                        " --input save.txt --frames 12");
        ASSERT_EQ(edit.status, 0) << edit.err;
        EXPECT_NE(edit.out.find(std::string("Editor: ") + c.says), std::string::npos) << edit.out;
        EXPECT_NE(edit.out.find(std::string("A new level instead: saving leaves ") + c.name +
                                " as it is"),
                  std::string::npos)
            << edit.out;
        EXPECT_NE(edit.out.find("Editor: Saved as level 34"), std::string::npos) << edit.out;
        const std::vector<uint8_t> after = fileBytes(dir.file(c.name));
        EXPECT_EQ(std::string(after.begin(), after.end()), c.bytes) << c.name << " is untouched";
        std::remove(dir.file("data/quenora/levels/level34").c_str());
    }
}

// A level file that is a link is saved where the link points: the link stays, and the file
// keeps its mode. One made read-only is not saved over; the editor says so in one line.
TEST(EditorEndToEnd, SavesThroughALinkAndNeverOverAReadOnlyFile) {
    TempDir dir;
    dir.write("first.txt", "5 -\n1 -" + cell(5, 14) + " '0\n1 MOUSE1\n1 - '^S\n5 -\n");
    ASSERT_EQ(runGame(dir, "--headless --edit made --input first.txt --frames 12").status, 0);
    const std::vector<uint8_t> made = fileBytes(dir.file("made"));
    dir.write("mine/level", made);
    chmod(dir.file("mine/level").c_str(), 0640);
    ASSERT_EQ(symlink("mine/level", dir.file("linked").c_str()), 0);
    dir.write("locked", made);
    chmod(dir.file("locked").c_str(), 0444);

    dir.write("second.txt", "5 -\n1 -" + cell(6, 14) + " '0\n1 MOUSE1\n1 - '^S\n5 -\n");
    GameRun linked = runGame(dir, "--headless --edit linked --input second.txt --frames 12");
    ASSERT_EQ(linked.status, 0) << linked.err;
    char to[64] = {};
    EXPECT_GT(readlink(dir.file("linked").c_str(), to, sizeof to - 1), 0);
    EXPECT_STREQ(to, "mine/level");
    levels::LevelFile level;
    std::string error;
    ASSERT_TRUE(levels::decodeLevel(fileBytes(dir.file("mine/level")), level, error)) << error;
    EXPECT_EQ(level.at(6, 14), blockcode::kDestroyableFirst) << linked.out;
    struct stat st;
    ASSERT_EQ(stat(dir.file("mine/level").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    GameRun locked = runGame(dir, "--headless --edit locked --input second.txt --frames 12");
    ASSERT_EQ(locked.status, 0) << locked.err;
    EXPECT_NE(locked.out.find("Editor: Not saved: cannot write locked: the file is read-only"),
              std::string::npos)
        << locked.out;
    EXPECT_EQ(fileBytes(dir.file("locked")), made);
    ASSERT_EQ(stat(dir.file("locked").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A level source's error lines quote its text with the control bytes escaped: an escape
// sequence or a NUL in a source must not reach the terminal, whether the editor opens it
// (--edit, its first error) or the tools read it (every error). A line of a megabyte is quoted
// by its start.
TEST(EditorEndToEnd, ASourcesErrorsShowItsControlBytesEscaped) {
    const std::string junk = std::string("colour \x1B[2J") + '\0' + "red";
    const std::string header = "size 3 3\nstart 0 0\ncolor 1\ndirection down\n" + junk + "\n";
    const std::string grid = "grid\n/-\\\n[\x1B]\nL_J\n";
    const std::string source = header + grid;
    TempDir dir;
    dir.write("bad.txt", source);
    GameRun edit = runGame(dir, "--headless --edit bad.txt --frames 2");
    ASSERT_EQ(edit.status, 0) << edit.err;
    EXPECT_NE(
        edit.out.find("Editor: bad.txt:5: cannot read 'colour \\x1B[2J\\x00red'. A new level"),
        std::string::npos)
        << edit.out;

    levels::LevelFile level;
    std::vector<std::string> errors;
    const std::string longLine = std::string(1 << 20, 'x');
    ASSERT_FALSE(levels::parseLevelSource(header + longLine + "\n" + grid + "\x1B\n", "bad\x1B.txt",
                                          level, errors));
    const std::vector<std::string> expected = {
        "bad\\x1B.txt:5: cannot read 'colour \\x1B[2J\\x00red'",
        "bad\\x1B.txt:6: cannot read '" + longLine.substr(0, 80) + "...'",
        "bad\\x1B.txt:9: unknown cell '\\x1B' in column 1",
        "bad\\x1B.txt:11: text after the 3 grid rows",
    };
    EXPECT_EQ(errors, expected);
    for (const std::string &text : {edit.out, edit.err})
        for (char c : text)
            EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F))
                << "byte " << (int)c << " in " << text;
}

// The editor's screen, as a player sees it: the palette, the field with the ball at its start and
// the blinking cursor, the chosen block's name, the last message and the verdict; in PAL's
// taller cells the text goes under the palette. Levels whose verdicts are found without a
// search, or without the time running out, so that the pictures hold on a slow machine.
TEST(EditorScreen, MatchesItsGoldenPictures) {
    TempDir dir;
    // Brick walls dragged on row 4, a skull put down: nothing to destroy.
    dir.write("walls.txt", "5 -\n"
                           "1 -" +
                               cell(3, 4) +
                               " '\\23\n"
                               "1 MOUSE1\n"
                               "1 MOUSE1" +
                               cell(8, 4) +
                               "\n"
                               "1 -\n"
                               "1 -" +
                               cell(10, 8) +
                               " 'X\n"
                               "1 MOUSE1\n"
                               "40 -\n");
    GameRun ntsc = runGame(dir, "--headless --edit --input walls.txt --screenshot 60:editor.png "
                                "--frames 61");
    ASSERT_EQ(ntsc.status, 0) << ntsc.err;
    support::compareWithGolden(dir.file("editor.png"), "editor");
    dir.write("none.txt", "5 -\n");
    GameRun pal = runGame(dir, "--headless --tv pal --edit 0 --input none.txt --screenshot "
                               "40:editor_pal.png --frames 41");
    ASSERT_EQ(pal.status, 0) << pal.err;
    support::compareWithGolden(dir.file("editor_pal.png"), "editor_pal");
}

namespace {

// A red block put on cell (C, 14) of a new level, and the window closed without saving.
std::string closeWithBlock(int c) {
    return "5 -\n1 -" + cell(c, 14) + " '0\n1 MOUSE1\n3 -\n1 CLOSE\n";
}

// The level of a recovery copy (a text source).
levels::LevelFile keptLevel(const TempDir &dir, const std::string &name) {
    const std::string text = dir.read("data/quenora/levels/" + name);
    levels::LevelFile level;
    std::vector<std::string> errors;
    EXPECT_TRUE(levels::parseLevelSource(text, name, level, errors)) << name << ": " << text;
    return level;
}

} // namespace

// Each run closed with changes keeps them in a recovery copy of its own, never over one kept
// before, and the next run's start names those there.
TEST(EditorFiles, EachRunClosedWithChangesKeepsACopyOfItsOwn) {
    TempDir dir;
    const std::string levels = dir.file("data/quenora/levels");
    for (int run = 0; run < 3; run++) {
        dir.write("close.txt", closeWithBlock(3 + run));
        GameRun edit = runGame(dir, "--headless --edit --input close.txt --frames 40");
        ASSERT_EQ(edit.status, 0) << edit.out << edit.err;
        const char *told[] = {
            nullptr,
            "Editor: Changes not saved last time are kept in /unsaved.txt: --edit it to go on\n",
            "Editor: Changes not saved before are kept in 2 files in : unsaved.txt and "
            "unsaved-2.txt: --edit one to go on\n",
        };
        if (run == 0) {
            EXPECT_EQ(edit.out.find("Changes not saved"), std::string::npos) << edit.out;
        } else {
            std::string line = told[run];
            line.insert(line.find(run == 1 ? "/unsaved.txt" : ": unsaved.txt"), levels);
            EXPECT_NE(edit.out.find(line), std::string::npos) << edit.out;
        }
        const std::string name =
            run == 0 ? "unsaved.txt" : "unsaved-" + std::to_string(run + 1) + ".txt";
        EXPECT_NE(edit.out.find("Editor: the changes not saved are kept in " + levels + "/" + name +
                                "\n"),
                  std::string::npos)
            << edit.out;
        // Every copy holds its own run's block, the ones before as they were.
        for (int k = 0; k <= run; k++) {
            const levels::LevelFile level = keptLevel(
                dir, k == 0 ? "unsaved.txt" : "unsaved-" + std::to_string(k + 1) + ".txt");
            for (int c = 3; c <= 5; c++)
                EXPECT_EQ(level.at(c, 14),
                          c == 3 + k ? blockcode::kDestroyableFirst : blockcode::kEmpty)
                    << "copy " << k << " after run " << run << ", column " << c;
        }
    }
    // Editing a copy does not name it to itself.
    dir.write("none.txt", "5 -\n");
    GameRun again =
        runGame(dir, "--headless --edit " + support::shellQuoted(levels + "/unsaved.txt") +
                         " --input none.txt --frames 5");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Editor: Changes not saved before are kept in 2 files in " + levels +
                             ": unsaved-2.txt and unsaved-3.txt: --edit one to go on\n"),
              std::string::npos)
        << again.out;
}

// Where no copy can be kept (the levels folder cannot be made, every name taken), closing
// prints the level's code on the terminal, and the code is the level as edited.
TEST(EditorFiles, ChangesThatCannotBeKeptAreGivenAsTheirCode) {
    struct Case {
        const char *what;
        std::function<void(const TempDir &)> prepare;
        std::string reason; // after the data folder
    };
    const Case cases[] = {
        {"a file where the levels folder goes",
         [](const TempDir &d) { d.write("data/quenora/levels", "in the way"); },
         "cannot make DATA/levels: Not a directory"},
        {"every recovery copy there",
         [](const TempDir &d) {
             for (int k = 1; k <= editor::kUnsavedCopies; k++)
                 d.write(editor::unsavedCopy("data/quenora", k), "kept before\n");
         },
         std::to_string(editor::kUnsavedCopies) + " recovery copies are in DATA/levels already"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.prepare(dir);
        dir.write("close.txt", closeWithBlock(6));
        GameRun edit = runGame(dir, "--headless --edit --input close.txt --frames 40");
        ASSERT_EQ(edit.status, 0) << edit.out << edit.err;
        std::string reason = c.reason;
        reason.replace(reason.find("DATA"), 4, dir.file("data/quenora"));
        const std::string said =
            "Editor: the changes not saved could not be kept (" + reason + "); their level code: ";
        const size_t at = edit.out.find(said);
        ASSERT_NE(at, std::string::npos) << edit.out;
        const size_t from = at + said.size();
        const std::string code = edit.out.substr(from, edit.out.find('\n', from) - from);
        std::vector<uint8_t> bytes;
        std::string error;
        levels::LevelFile level;
        ASSERT_TRUE(levels::decodeShareCode(code, bytes, error)) << code << ": " << error;
        ASSERT_TRUE(levels::decodeLevel(bytes, level, error)) << error;
        EXPECT_EQ(level.at(6, 14), blockcode::kDestroyableFirst);
        EXPECT_EQ(level.at(5, 14), blockcode::kEmpty);
        if (std::string(c.what) == "every recovery copy there") {
            EXPECT_EQ(dir.read("data/quenora/levels/unsaved.txt"), "kept before\n")
                << "no copy written over";
        }
    }
}

// A signal that ends the editor keeps its changes as closing the window does: the terminal
// closed (SIGHUP), a kill (SIGTERM), Ctrl+C (SIGINT), without a window and in one.
TEST(EditorFiles, ASignalToEndKeepsTheChanges) {
    struct Case {
        int sig;
        bool window;
    };
    const Case cases[] = {{SIGHUP, false}, {SIGTERM, false}, {SIGINT, false}, {SIGHUP, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.window ? " in a window" : ""));
        TempDir dir;
        // A block put on, then nothing until the signal: a run that would go on for minutes, as
        // a bound should the signal do nothing. The window's frames come on the test clock.
        dir.write("put.txt", "5 -\n1 -" + cell(7, 14) + " '0\n1 MOUSE1\n");
        support::RunningGame game(
            dir,
            std::string(c.window ? "--frames 360000" : "--headless --frames 3000000") +
                " --edit --input put.txt",
            {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, support::testClock});
        // The verdict on the level with the block: the block is on.
        ASSERT_TRUE(game.waitForLine("Editor: can be cleared")) << game.finish().err;
        game.signal(c.sig);
        GameRun end = game.finish();
        EXPECT_EQ(end.status, 0) << end.out << end.err;
        EXPECT_NE(end.out.find("Editor: the changes not saved are kept in"), std::string::npos)
            << end.out;
        EXPECT_EQ(keptLevel(dir, "unsaved.txt").at(7, 14), blockcode::kDestroyableFirst);
    }
}

// Saving a text source keeps what its maker wrote: every built-in source opened and saved
// unchanged is the same bytes; a changed one differs in the changed row only, its comments
// where they were. (In a window, whose verdict runs beside the editor: a run without one
// waits for each level's verdict.)
TEST(EditorFiles, SavingATextSourceKeepsWhatItsMakerWrote) {
    TempDir dir;
    const support::Env window = {
        {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, support::testClock};
    dir.write("save.txt", "3 -\n1 - '^S\n3 -\n");
    int sources = 0;
    for (const auto &entry :
         std::filesystem::directory_iterator(support::sourcePath("tools/levels/src"))) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("level", 0) != 0)
            continue;
        sources++;
        const std::string text = support::readFile(entry.path().string());
        dir.write(name, text);
        GameRun edit = runGame(dir, "--edit " + name + " --input save.txt --frames 10", window);
        ASSERT_EQ(edit.status, 0) << edit.out << edit.err;
        ASSERT_NE(edit.out.find("Editor: Saved\n"), std::string::npos) << name << edit.out;
        EXPECT_EQ(dir.read(name), text) << name;
    }
    EXPECT_EQ(sources, 34);

    // Level 3 with a skull put in the top left of its field and saved.
    const std::string text = support::readFile(support::sourcePath("tools/levels/src/level3.txt"));
    dir.write("level3.txt", text);
    dir.write("change.txt", "5 -\n1 -" + cell(1, 1) + " 'X\n1 MOUSE1\n1 - '^S\n3 -\n");
    GameRun edit = runGame(dir, "--edit level3.txt --input change.txt --frames 12", window);
    ASSERT_EQ(edit.status, 0) << edit.out << edit.err;
    std::string expected = text;
    const size_t row1 = expected.find("\n", expected.find("\ngrid\n") + 6 + 1) + 1;
    ASSERT_EQ(expected.substr(row1, 3), "[..");
    expected[row1 + 1] = 'X';
    EXPECT_EQ(dir.read("level3.txt"), expected);

    // Another skull put on and the window closed: the recovery copy keeps the comments too.
    dir.write("close.txt", "5 -\n1 -" + cell(2, 1) + " 'X\n1 MOUSE1\n3 -\n1 CLOSE\n");
    edit = runGame(dir, "--edit level3.txt --input close.txt --frames 20", window);
    ASSERT_EQ(edit.status, 0) << edit.out << edit.err;
    expected[row1 + 2] = 'X';
    EXPECT_EQ(dir.read("data/quenora/levels/unsaved.txt"),
              "# Changes to level3.txt not saved when the editor closed.\n" + expected);
}

// The start's line names the copies there but the one being edited: one by its path, a few by
// their names in their folder, more by their count.
TEST(EditorFiles, TheStartNamesTheCopiesThere) {
    std::vector<std::string> copies;
    for (int k = 1; k <= 5; k++)
        copies.push_back(editor::unsavedCopy("/d", k));
    const struct {
        size_t copies;
        const char *opened;
        const char *note;
    } cases[] = {
        {0, "", ""},
        {1, "",
         "Changes not saved last time are kept in /d/levels/unsaved.txt: --edit it to go on"},
        {1, "/d/levels/unsaved.txt", ""},
        {2, "/d/levels/unsaved.txt",
         "Changes not saved last time are kept in /d/levels/unsaved-2.txt: --edit it to go on"},
        {3, "",
         "Changes not saved before are kept in 3 files in /d/levels: unsaved.txt, unsaved-2.txt "
         "and unsaved-3.txt: --edit one to go on"},
        {5, "",
         "Changes not saved before are kept in 5 files in /d/levels: unsaved.txt, unsaved-2.txt, "
         "unsaved-3.txt and 2 more: --edit one to go on"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(editor::unsavedNote({copies.begin(), copies.begin() + (long)c.copies}, c.opened),
                  c.note)
            << c.copies << " " << c.opened;
}
