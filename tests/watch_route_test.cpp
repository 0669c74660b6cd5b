// Watching how a level is cleared: the player asks (the help card's key; WATCH in an input
// script), the game plays the level's built-in route from the level's start, and then the game
// in progress goes on as if nothing had happened: its trace and its input record are those of a
// run that never asked, but for the asking itself.
#include "support/gamerun.h"
#include "support/levelfile.h"
#include "support/tempdir.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using support::GameRun;
using support::runGame;
using support::shellQuoted;
using support::sourcePath;
using support::TempDir;

const int kFrames = 400;

// SCRIPT's frames one to a line, with WATCH added on frame ASK (none when 0).
std::string withWatch(const std::vector<std::string> &frames, int ask) {
    std::string s;
    for (int k = 1; k <= (int)frames.size(); k++) {
        std::string buttons = frames[(size_t)k - 1];
        if (k == ask)
            buttons = buttons == "-" ? "WATCH" : buttons + "+WATCH";
        s += "1 " + buttons + "\n";
    }
    return s;
}

// The lines of an input record after its header, one frame to a line.
std::vector<std::string> recordFrames(const std::string &path) {
    return support::scriptButtons(path);
}

struct WatchCase {
    const char *name;
    int level;
    int ask;         // the frame the player asks on
    const char *out; // what the game says afterwards
    int frames;      // the frames the run plays
    int restart;     // the pause menu's "Restart Level" is chosen from this frame on; 0: never
};

// clang-format off
const WatchCase kCases[] = {
    // Frame 4 is the second of the level's banner: right at its start.
    {"AtTheStartOfLevel5",        5,    4, "That is how level 5 is cleared: your turn",  kFrames,   0},
    // In the middle of play: the blocks already destroyed, the ball where it was, come back.
    {"InThePlayOfLevel12",       12,  150, "That is how level 12 is cleared: your turn", kFrames,   0},
    {"AtTheStartOfLevel33",      33,    4, "That is how level 33 is cleared: your turn", kFrames,   0},
    // The route starts with a new ball: neither the explosion of a restart nor the zip of a
    // cleared level goes on in it, and both go on afterwards.
    {"WhileTheBallExplodes",      5,  112, "That is how level 5 is cleared: your turn",  kFrames, 100},
    {"WhileTheBallZipsAway",     22, 1280, "That is how level 22 is cleared: your turn", 1600,      0},
    // A player's own level has no route: nothing is played.
    {"OnAPlayersOwnLevel",       40,    4, "Level 40 has no route to watch",             kFrames,   0},
};
// clang-format on

void PrintTo(const WatchCase &c, std::ostream *os) {
    *os << c.name;
}

class WatchRoute : public testing::TestWithParam<WatchCase> {};

TEST_P(WatchRoute, LeavesTheGameInProgressAsItWas) {
    const WatchCase &c = GetParam();
    TempDir dir;
    std::vector<std::string> frames;
    if (c.level <= 33) {
        frames = support::scriptButtons(
            sourcePath("tests/replays/level" + std::to_string(c.level) + ".txt"));
    } else {
        support::LevelFile own(12, 8);
        own.set(3, 3, 1).set(8, 5, 1);
        own.write(dir, c.level);
        frames = {"-", "-", "A"};
    }
    ASSERT_GE((int)frames.size(), 3);
    frames.resize((size_t)c.frames, "-"); // play on after the route's end, if it ends
    if (c.restart) {
        frames[(size_t)c.restart - 1] = "START";
        frames[(size_t)c.restart + 2] = "DOWN";
        frames[(size_t)c.restart + 5] = "A"; // the ball explodes
    }
    dir.write("asked.txt", withWatch(frames, c.ask));
    dir.write("never.txt", withWatch(frames, 0));
    const std::string common = "--headless --frames " + std::to_string(c.frames) +
                               " --card-dir card --host-dir " + shellQuoted(dir.path()) +
                               " --level " + std::to_string(c.level);

    GameRun never = runGame(dir, common + " --input never.txt --trace never.json --record "
                                          "never.rec");
    ASSERT_EQ(never.status, 0) << never.err;
    GameRun asked = runGame(dir, common + " --input asked.txt --trace asked.json --record "
                                          "asked.rec");
    ASSERT_EQ(asked.status, 0) << asked.err;

    // The route was played: its end says so (for a route, that it cleared the level).
    EXPECT_NE(asked.out.find(c.out), std::string::npos) << asked.out;
    EXPECT_EQ(never.out.find(c.out), std::string::npos) << never.out;

    // The game in progress: frame for frame the trace of the run that never asked.
    const std::string trace = dir.read("never.json");
    EXPECT_EQ(support::readTrace(dir.file("never.json")).size(), (size_t)c.frames);
    EXPECT_NE(trace.find("\"level\":" + std::to_string(c.level) + ","), std::string::npos);
    EXPECT_EQ(dir.read("asked.json"), trace);

    // The record holds the run's own frames only, and the asking on the frame it was seen.
    std::vector<std::string> askedRecord = recordFrames(dir.file("asked.rec"));
    const std::vector<std::string> neverRecord = recordFrames(dir.file("never.rec"));
    ASSERT_EQ(askedRecord.size(), neverRecord.size());
    ASSERT_GE((int)askedRecord.size(), c.ask);
    std::string &seen = askedRecord[(size_t)c.ask - 1];
    EXPECT_NE(seen.find("WATCH"), std::string::npos) << "frame " << c.ask << ": " << seen;
    seen = seen == "WATCH" ? "-" : seen.substr(0, seen.find("+WATCH"));
    EXPECT_EQ(askedRecord, neverRecord);

    // The record played back asks again, and again changes nothing.
    GameRun again =
        runGame(dir, "--headless --frames " + std::to_string(c.frames) +
                         " --card-dir card --host-dir " + shellQuoted(dir.path()) + " --level " +
                         std::to_string(c.level) + " --input asked.rec --trace again.json");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find(c.out), std::string::npos) << again.out;
    EXPECT_EQ(dir.read("again.json"), trace);
}

INSTANTIATE_TEST_SUITE_P(Asked, WatchRoute, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WatchCase> &i) { return i.param.name; });

} // namespace
