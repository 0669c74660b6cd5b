// The in-game menu's commands end to end: an input script into the headless runner, the
// frame trace out.
#include "trace_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using trace::Frame;
using trace::readTrace;

struct GameRun {
    int status = -1;
    std::vector<Frame> frames;
    std::string output;
};

std::string tempDir() {
    char tmpl[] = "/tmp/quenora-menu-XXXXXX";
    return mkdtemp(tmpl) ? tmpl : "/tmp";
}

// Runs the game headless with the script, a fresh card folder unless given one.
GameRun play(const std::string &script, const std::string &card) {
    std::string dir = tempDir();
    std::ofstream(dir + "/in.txt") << script;
    std::string cmd = std::string(QUENORA_BINARY) + " --headless --input " + dir +
                      "/in.txt --trace " + dir + "/trace.json --card-dir " + card + " > " + dir +
                      "/out.txt 2>&1";
    GameRun r;
    r.status = std::system(cmd.c_str());
    r.frames = readTrace(dir + "/trace.json");
    std::ifstream out(dir + "/out.txt");
    std::stringstream ss;
    ss << out.rdbuf();
    r.output = ss.str();
    std::system(("rm -rf '" + dir + "'").c_str());
    return r;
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
    void SetUp() override { card = tempDir(); }
    void TearDown() override { std::system(("rm -rf '" + card + "'").c_str()); }
    std::string card;
};

TEST_F(InGameMenu, StartPausesAndContinueResumes) {
    GameRun r = play(startGame() + wait(10) + openMenu() + wait(20) + choose(0) + wait(10), card);
    ASSERT_EQ(r.status, 0) << r.output;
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
    GameRun r = play(startGame() + wait(10) + openMenu() + choose(1) + wait(40), card);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.frames.back().at("lives"), 14);
    EXPECT_EQ(r.frames.back().at("pause"), 0);
    EXPECT_GT(r.frames.back().at("showLevelFinish"), 0);
}

TEST_F(InGameMenu, SwitchMusicKeepsTheMenuOpen) {
    GameRun r = play(startGame() + openMenu() + choose(3) + press("A") + wait(2), card);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.frames.back().at("pause"), 1);
    EXPECT_EQ(r.frames.back().at("showMenu"), 0);
}

TEST_F(InGameMenu, SelectPlayerShowsTheTitleAndComesBackPaused) {
    GameRun r = play(startGame() + openMenu() + choose(4) + wait(5), card);
    ASSERT_EQ(r.status, 0) << r.output;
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
    GameRun r = play(script, card);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.frames.back().at("lives"), 15);

    std::ifstream f(card + "/quenora.sav", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(bytes[24 + 3], 14); // slot 1's lives, big-endian

    // A new run loads slot 1; a free slot (slot 0) does nothing and keeps the list open.
    GameRun l = play(startGame() + openMenu() + choose(5) + press("A") + wait(2), card);
    EXPECT_EQ(l.frames.back().at("pause"), 1);
    EXPECT_EQ(l.frames.back().at("showMenu"), 1);
    l = play(startGame() + openMenu() + choose(5) + press("DOWN") + press("A") + wait(2), card);
    EXPECT_EQ(l.frames.back().at("pause"), 0);
    EXPECT_EQ(l.frames.back().at("lives"), 14);
    EXPECT_EQ(l.frames.back().at("level"), 0);
}

TEST_F(InGameMenu, StartInAListReturnsToPlay) {
    GameRun r = play(startGame() + openMenu() + choose(6) + press("START") + wait(3), card);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.frames.back().at("pause"), 0);
    EXPECT_EQ(r.frames.back().at("showMenu"), 2);
}

TEST_F(InGameMenu, LoadWithoutASaveFileKeepsTheMainMenu) {
    GameRun r = play(startGame() + openMenu() + choose(5) + wait(3), card);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.frames.back().at("pause"), 1);
    EXPECT_EQ(r.frames.back().at("showMenu"), 0);
}

} // namespace
