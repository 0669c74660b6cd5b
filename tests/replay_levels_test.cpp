// Every built-in level cleared in the real game by its replay: tests/replays/levelN.txt,
// played from the title with --level N, destroys every block without losing a life, and the
// next level follows (after the last one, the first again, with a new game's lives).
#include "game/levelsource.h"
#include "rules_support.h"
#include "support/gamerun.h"
#include "support/tempdir.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int kBuiltInLevels = levelsource::kFirstPlayerLevel;

class Replay : public testing::TestWithParam<int> {};

TEST_P(Replay, ClearsItsLevelWithoutLosingALife) {
    const int n = GetParam();
    const std::string script =
        support::sourcePath("tests/replays/level" + std::to_string(n) + ".txt");
    const int frames = support::scriptFrames(script);
    ASSERT_GT(frames, rules::firstPlayFrame) << script << " is missing or empty";
    rules::Run r = rules::playScript(script, frames, n);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ((int)r.frames.size(), frames);

    // The title, then the banner of 60 frames before the ball moves.
    const support::Frame &start = r.frames[(size_t)rules::firstPlayFrame - 2];
    ASSERT_EQ(start.at("level"), n);
    ASSERT_EQ(start.at("title"), 0);
    ASSERT_EQ(start.at("showLevelFinish"), 0);
    const int blocks = start.at("destroyable");

    const int f = support::firstFrame(r.frames, "destroyable", 0);
    ASSERT_NE(f, 0) << "the replay no longer clears level " << n;
    for (int k = rules::firstPlayFrame; k <= f; k++) {
        const support::Frame &fr = r.frames[(size_t)k - 1];
        ASSERT_EQ(fr.at("level"), n) << "frame " << k;
        ASSERT_EQ(fr.at("exploding"), 0) << "a life is lost on frame " << k;
        ASSERT_GE(fr.at("lives"), playrules::kNewGameLives) << "frame " << k;
        ASSERT_EQ(fr.at("pause"), 0) << "frame " << k;
    }

    // Every block counted, with the extra life for each full count on the way.
    const int extra = blocks / (playrules::kExtraLifeEvery + 1);
    const int lives = playrules::kNewGameLives + extra;
    const int destroyed = blocks - extra * (playrules::kExtraLifeEvery + 1);
    if (n + 1 < kBuiltInLevels)
        rules::expectFinishedLevelCourse(r.frames, f, n, n + 1, lives, destroyed);
    else // no level after the last: a new game starts
        rules::expectFinishedLevelCourse(r.frames, f, n, 0, playrules::kNewGameLives, 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltInLevels, Replay, testing::Range(0, kBuiltInLevels),
                         [](const testing::TestParamInfo<int> &i) {
                             return "Level" + std::to_string(i.param);
                         });

} // namespace
