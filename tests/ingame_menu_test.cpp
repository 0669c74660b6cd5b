// The in-game menu's commands end to end: an input script into the headless runner, the
// frame trace out.
#include "support/gamerun.h"
#include "support/tempdir.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using support::Frame;

// A run's exit status and print-out, and its trace.
struct MenuRun : support::GameRun {
    std::vector<Frame> frames;
};

// Runs the game headless with the script, its memory card in the folder CARD.
// CARD is the card folder; "XDG_DATA_HOME=DIR" runs without --card-dir, on DIR/quenora.
MenuRun play(const std::string &script, const std::string &card) {
    support::TempDir dir;
    dir.write("in.txt", script);
    const std::string xdg = "XDG_DATA_HOME=";
    support::GameRun run =
        card.rfind(xdg, 0) == 0
            ? support::runGame(dir, "--headless --input in.txt --trace trace.json",
                               {{"XDG_DATA_HOME", card.substr(xdg.size())}})
            : support::runGame(dir, "--headless --input in.txt --trace trace.json --card-dir " +
                                        support::shellQuoted(card));
    return MenuRun{run, support::readTrace(dir.file("trace.json"))};
}
MenuRun play(const std::string &script, const support::TempDir &card) {
    return play(script, card.path());
}

// Script pieces: a press is one frame of the buttons and one frame of nothing.
std::string press(const std::string &buttons) {
    return "1 " + buttons + "\n1 -\n";
}
std::string wait(int frames) {
    return std::to_string(frames) + " -\n";
}

// From power-on to the first frame the ball moves: the title, "1 Player", the level banner.
std::string startGame() {
    return wait(2) + press("A") + wait(62);
}

std::string openMenu() {
    return press("START") + wait(2);
}

// The main menu opens on the item last highlighted, so go to the top first.
std::string choose(int item) {
    std::string s;
    for (int i = 0; i < 6; i++)
        s += press("UP");
    for (int i = 0; i < item; i++)
        s += press("DOWN");
    return s + press("A") + wait(2);
}

class InGameMenu : public testing::Test {
  protected:
    support::TempDir card; // fresh for each test, kept across its runs
};

TEST_F(InGameMenu, StartPausesAndContinueResumes) {
    MenuRun r = play(startGame() + wait(10) + openMenu() + wait(20) + choose(0) + wait(10), card);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // After the 20 paused frames come 16 of choosing Continue and 10 of play.
    const Frame &early = r.frames[r.frames.size() - 26 - 20];
    const Frame &late = r.frames[r.frames.size() - 26 - 1];
    EXPECT_EQ(early.at("pause"), 1);
    EXPECT_EQ(late.at("pause"), 1);
    EXPECT_EQ(late.at("ball_y"), early.at("ball_y")); // the ball waits while paused
    EXPECT_EQ(r.frames.back().at("pause"), 0);
    EXPECT_NE(r.frames.back().at("ball_y"), late.at("ball_y"));
}

TEST_F(InGameMenu, RestartLevelCostsALife) {
    MenuRun r = play(startGame() + wait(10) + openMenu() + choose(1) + wait(40), card);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.frames.back().at("lives"), 14);
    EXPECT_EQ(r.frames.back().at("pause"), 0);
    EXPECT_GT(r.frames.back().at("showLevelFinish"), 0);
}

TEST_F(InGameMenu, SwitchMusicKeepsTheMenuOpen) {
    MenuRun r = play(startGame() + openMenu() + choose(3) + press("A") + wait(2), card);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.frames.back().at("pause"), 1);
    EXPECT_EQ(r.frames.back().at("showMenu"), 0);
}

TEST_F(InGameMenu, SelectPlayerShowsTheTitleAndComesBackPaused) {
    MenuRun r = play(startGame() + openMenu() + choose(4) + wait(5), card);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.frames.back().at("title"), 1);
    r = play(startGame() + openMenu() + choose(4) + wait(5) + press("A") + wait(3), card);
    EXPECT_EQ(r.frames.back().at("title"), 0);
    EXPECT_EQ(r.frames.back().at("pause"), 1);
    EXPECT_EQ(r.frames.back().at("lives"), 15);
}

TEST_F(InGameMenu, SaveThenLoadRestoresLevelAndLives) {
    // Lose a life first so that the saved lives differ from a new game's.
    std::string script = startGame() + openMenu() + choose(1) + wait(100);
    script += openMenu() + choose(6) + press("DOWN") + press("A") + wait(5); // save in slot 1
    script += openMenu() + choose(2) + wait(70);                             // restart game
    MenuRun r = play(script, card);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.frames.back().at("lives"), 15);

    std::string bytes = card.read("quenora.sav");
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(bytes[24 + 3], 14); // slot 1's lives, big-endian

    // A new run loads slot 1; a free slot (slot 0) does nothing and keeps the list open.
    MenuRun l = play(startGame() + openMenu() + choose(5) + press("A") + wait(2), card);
    EXPECT_EQ(l.frames.back().at("pause"), 1);
    EXPECT_EQ(l.frames.back().at("showMenu"), 1);
    l = play(startGame() + openMenu() + choose(5) + press("DOWN") + press("A") + wait(2), card);
    EXPECT_EQ(l.frames.back().at("pause"), 0);
    EXPECT_EQ(l.frames.back().at("lives"), 14);
    EXPECT_EQ(l.frames.back().at("level"), 0);
}

TEST_F(InGameMenu, StartInAListReturnsToPlay) {
    MenuRun r = play(startGame() + openMenu() + choose(6) + press("START") + wait(3), card);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.frames.back().at("pause"), 0);
    EXPECT_EQ(r.frames.back().at("showMenu"), 2);
}

TEST_F(InGameMenu, LoadWithoutASaveFileKeepsTheMainMenu) {
    MenuRun r = play(startGame() + openMenu() + choose(5) + wait(3), card);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.frames.back().at("pause"), 1);
    EXPECT_EQ(r.frames.back().at("showMenu"), 0);
}

// A save that cannot be made says so, names the file and the host's reason, and leaves what
// the card holds as it was; a save file that cannot be read is not written over with free
// slots. The game goes on either way.
struct CardFault {
    const char *name;
    // Gives the --card-dir, or "XDG_DATA_HOME=DIR" for the card folder DIR/quenora.
    std::function<std::string(const support::TempDir &)> prepare;
    std::vector<std::string> said; // lines, in part
    int pause;                     // afterwards: 0 back in play
};

void PrintTo(const CardFault &c, std::ostream *os) {
    *os << c.name;
}

// Slot 0 holds level 3 with 7 lives.
std::string savedBytes() {
    std::string bytes(8192, '\0');
    bytes[3] = 3;
    bytes[23] = 7;
    return bytes;
}

class SaveFault : public InGameMenu, public testing::WithParamInterface<CardFault> {};

TEST_P(SaveFault, IsReportedAndLosesNothing) {
    const CardFault &c = GetParam();
    const std::string given = c.prepare(card), xdg = "XDG_DATA_HOME=";
    const std::string cardDir =
        given.rfind(xdg, 0) == 0 ? given.substr(xdg.size()) + "/quenora" : given;
    struct stat before;
    const std::string saveFile = cardDir + "/quenora.sav";
    const bool hadFile = lstat(saveFile.c_str(), &before) == 0;
    const std::string oldBytes = hadFile && S_ISREG(before.st_mode) && before.st_size <= 8192
                                     ? support::readFile(saveFile)
                                     : "";

    MenuRun r =
        play(startGame() + openMenu() + choose(6) + press("DOWN") + press("A") + wait(5), given);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string &line : c.said)
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_EQ(r.frames.back().at("pause"), c.pause);

    struct stat after;
    if (!hadFile) {
        EXPECT_NE(lstat(saveFile.c_str(), &after), 0) << "a save file appeared";
        return;
    }
    ASSERT_EQ(lstat(saveFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    if (!oldBytes.empty()) {
        EXPECT_EQ(support::readFile(saveFile), oldBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Card, SaveFault,
    testing::Values(
        CardFault{"SaveFileIsReadOnly",
                  [](const support::TempDir &card) {
                      card.write("quenora.sav", savedBytes());
                      chmod(card.file("quenora.sav").c_str(), 0444);
                      return card.path();
                  },
                  {"Memory card: cannot write \"", "quenora.sav\": the file is read-only",
                   "Failed to write on memory card."},
                  0},
        CardFault{"SaveFileIsAFifo",
                  [](const support::TempDir &card) {
                      mkfifo(card.file("quenora.sav").c_str(), 0600);
                      return card.path();
                  },
                  {"quenora.sav\" is not a regular file; it is left as it is.",
                   "Cannot read the save file \"quenora.sav\"; nothing is saved over it."},
                  1},
        CardFault{"SaveFileLargerThanACard",
                  [](const support::TempDir &card) {
                      card.write("quenora.sav", savedBytes());
                      truncate(card.file("quenora.sav").c_str(), 64L << 20);
                      return card.path();
                  },
                  {"quenora.sav\" is larger than a memory card; it is left as it is.",
                   "Cannot read the save file"},
                  1},
        // --card-dir naming a file is refused at start; the default folder can
        // still be one.
        CardFault{"CardFolderIsAFile",
                  [](const support::TempDir &card) {
                      card.write("quenora", "not a folder");
                      return "XDG_DATA_HOME=" + card.path();
                  },
                  {"Memory card: cannot use the card folder \"", "quenora\": Not a directory",
                   "No memory card inserted"},
                  0}),
    [](const testing::TestParamInfo<CardFault> &i) { return std::string(i.param.name); });

// Without --card-dir the card is $XDG_DATA_HOME/quenora, or ~/.local/share/quenora when that
// is unset, empty or relative (which the XDG rules call invalid).
TEST(DefaultCard, FollowsTheXdgRules) {
    support::TempDir home, data, run;
    const std::string save =
        startGame() + openMenu() + choose(6) + press("DOWN") + press("A") + wait(3);
    run.write("in.txt", save);
    const std::string inHome = home.file(".local/share/quenora/quenora.sav");
    const struct {
        std::string xdg, where;
    } cases[] = {
        {data.path(), data.file("quenora/quenora.sav")}, {"", inHome}, {"relative/data", inHome}};
    for (const auto &c : cases) {
        std::remove(inHome.c_str());
        support::GameRun r = support::runGame(run, "--headless --input in.txt",
                                              {{"HOME", home.path()}, {"XDG_DATA_HOME", c.xdg}});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        struct stat st;
        EXPECT_EQ(stat(c.where.c_str(), &st), 0) << "XDG_DATA_HOME=" << c.xdg;
    }
    struct stat st;
    EXPECT_NE(stat(run.file("relative").c_str(), &st), 0) << "a card made in the working folder";
}

// START in the frame that destroys level 0's last block opens the menu while the zip to the
// next level begins. Restart Game and Load Game call that finish off: play goes on where the
// command says, not with a zip into level 1.
struct FinishCase {
    const char *name;
    std::string command; // from the open main menu
    int lives;           // after it, on level 0
};

void PrintTo(const FinishCase &c, std::ostream *os) {
    *os << c.name;
}

class PendingFinish : public InGameMenu, public testing::WithParamInterface<FinishCase> {};

TEST_P(PendingFinish, IsCalledOffByTheCommand) {
    // The level 0 replay, one line a frame, up to the frame of its last block.
    const std::string replay = support::sourcePath("tests/replays/level0.txt");
    MenuRun cleared = play(support::readFile(replay), card);
    const int f = support::firstFrame(cleared.frames, "destroyable", 0);
    ASSERT_GT(f, 0);
    const std::vector<std::string> held = support::scriptButtons(replay);
    ASSERT_GE((int)held.size(), f);
    std::string script;
    for (int k = 1; k < f; k++)
        script += "1 " + held[(size_t)k - 1] + "\n";
    const std::string last = held[(size_t)f - 1];
    script += "1 " + (last == "-" ? std::string("START") : last + "+START") + "\n" + wait(3);

    // A saved game at level 0 for Load Game: slot 1.
    play(startGame() + openMenu() + choose(6) + press("DOWN") + press("A") + wait(5), card);

    const FinishCase &c = GetParam();
    MenuRun r = play(script + c.command + wait(250), card);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_EQ(r.frames[(size_t)f - 1].at("destroyable"), 0);
    EXPECT_EQ(r.frames[(size_t)f].at("pause"), 1) << "the menu opened with the last block";
    for (size_t k = (size_t)f; k < r.frames.size(); k++)
        ASSERT_EQ(r.frames[k].at("level"), 0) << "frame " << k + 1;
    const Frame &end = r.frames.back();
    EXPECT_EQ(end.at("ziping"), 0);
    EXPECT_EQ(end.at("loadNext"), 0);
    EXPECT_EQ(end.at("pause"), 0);
    EXPECT_EQ(end.at("lives"), c.lives);
    EXPECT_GT(end.at("destroyable"), 0) << "level 0 starts again with its blocks";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PendingFinish,
    testing::Values(FinishCase{"RestartLevel", choose(1), 14},
                    FinishCase{"RestartGame", choose(2), 15},
                    FinishCase{"LoadGame", choose(5) + press("DOWN") + press("A"), 15}),
    [](const testing::TestParamInfo<FinishCase> &i) { return std::string(i.param.name); });

} // namespace
