// A recorded game that clears level 0, replayed by the headless runner.
#include "rules_support.h"
#include "support/tempdir.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Replay, Level0IsClearedAndTheNextLevelFollows) {
    rules::Run r = rules::playScript(support::sourcePath("tests/replays/level0.txt"), 4200);
    ASSERT_EQ(r.status, 0);
    const int f = support::firstFrame(r.frames, "destroyable", 0);
    ASSERT_NE(f, 0) << "the replay no longer clears level 0";

    // The start: the title, then the level banner of 60 frames before the ball moves.
    const support::Frame &first = r.frames[(size_t)rules::firstPlayFrame - 2];
    EXPECT_EQ(first.at("showLevelFinish"), 0);
    EXPECT_EQ(first.at("ball_y"), 50);
    EXPECT_EQ(r.frames[(size_t)rules::firstPlayFrame - 1].at("ball_y"), 51);
    for (int k = rules::firstPlayFrame; k <= f; k++) {
        const support::Frame &fr = r.frames[(size_t)k - 1];
        ASSERT_EQ(fr.at("level"), 0) << "frame " << k;
        ASSERT_EQ(fr.at("lives"), playrules::kNewGameLives) << "frame " << k;
        ASSERT_EQ(fr.at("exploding"), 0) << "frame " << k;
        ASSERT_EQ(fr.at("ziping"), 0) << "frame " << k;
        ASSERT_EQ(fr.at("destroyedBlocks"), 20 - fr.at("destroyable")) << "frame " << k;
    }

    // Level 1 follows and keeps the 20 destroyed blocks on the counter.
    rules::expectFinishedLevelCourse(r.frames, f, 0, 1, playrules::kNewGameLives, 20);
}

} // namespace
