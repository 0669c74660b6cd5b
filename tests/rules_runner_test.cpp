// The rules across whole frames of the game: hand-made levels played by the headless runner
// with an input script, checked against the frame trace.
#include "rules_support.h"
#include "support/levelfile.h"
#include "support/tempdir.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RunnerTest : public testing::Test {
  protected:
    rules::Run play(const std::string &script, int level, int frames) {
        dir.write("input.txt", rules::startScript() + script);
        rules::Run r = rules::playScript(dir.file("input.txt"), frames, level, dir.path());
        EXPECT_EQ(r.status, 0);
        return r;
    }

    support::TempDir dir; // the host folder of the runs
};

struct FinishCase {
    const char *name;
    int level;
    bool nextExists;
    int wantLevel, wantLives, wantDestroyed;
};

void PrintTo(const FinishCase &c, std::ostream *os) {
    *os << c.name;
}

class FinishedLevel : public RunnerTest, public testing::WithParamInterface<FinishCase> {};

// The ball falls from (50, 50) onto the only destroyable block, in the cell below its own;
// its probes reach row 64 on the sixth frame of play.
TEST_P(FinishedLevel, ZipsThenShowsTheBannerOnTheNextLevel) {
    const FinishCase &c = GetParam();
    support::LevelFile(20, 16).set(3, 4, 1).write(dir, c.level);
    if (c.nextExists)
        support::LevelFile(20, 16).set(19, 15, 1).write(dir, c.level + 1);
    rules::Run r = play("", c.level, 300);
    int f = support::firstFrame(r.frames, "destroyable", 0);
    ASSERT_EQ(f, rules::firstPlayFrame + 5);
    rules::expectFinishedLevelCourse(r.frames, f, c.level, c.wantLevel, c.wantLives,
                                     c.wantDestroyed);
}

INSTANTIATE_TEST_SUITE_P(Rules, FinishedLevel,
                         testing::Values(
                             // The counter runs on across levels.
                             FinishCase{"NextLevel", 100, true, 101, 15, 1},
                             // A missing next level is finished at once: a new game.
                             FinishCase{"MissingNextLevelStartsAgain", 102, false, 0, 15, 0}),
                         [](const testing::TestParamInfo<FinishCase> &i) {
                             return std::string(i.param.name);
                         });

// Holding Right from the first frame of play the ball runs diagonally from (50, 50); at
// (56, 56) its front probe meets the deadly block (4, 3) and in the same frame its vertical
// probes destroy the last destroyable block (3, 4).
TEST_F(RunnerTest, LevelFinishedWhileExplodingCostsALifeThenMovesOn) {
    support::LevelFile(20, 16).set(4, 3, 10).set(3, 4, 1).write(dir, 100);
    support::LevelFile(20, 16).set(19, 15, 1).write(dir, 101);
    rules::Run r = play("400 RIGHT\n", 100, 330);
    const int f = support::firstFrame(r.frames, "exploding", 1);
    ASSERT_EQ(f, rules::firstPlayFrame + 5);
    ASSERT_GE((int)r.frames.size(), f + 231);

    struct Phase {
        const char *what;
        int from, to; // frames after f
        long level, lives, exploding, ziping, loadNext, banner, destroyable;
    };
    const long countdown = -1; // banner counting down to 0 at the end of the phase
    const Phase phases[] = {
        {"the hit", 0, 0, 100, 15, 1, 0, 0, 0, 0},
        {"explosion with the zip waiting", 1, 34, 100, 15, 1, 1, 1, 0, 0},
        {"last explosion frame restarts the level", 35, 35, 100, 14, 0, 1, 1, 60, 1},
        {"restart banner", 36, 95, 100, 14, 0, 1, 1, countdown, 1},
        {"zip", 96, 109, 100, 14, 0, 1, 1, 0, 1},
        {"last zip frame loads the next level", 110, 110, 101, 14, 0, 0, 0, 120, 1},
        {"level banner", 111, 230, 101, 14, 0, 0, 0, countdown, 1},
    };
    for (const Phase &p : phases) {
        for (int k = f + p.from; k <= f + p.to; k++) {
            SCOPED_TRACE(std::string(p.what) + ", frame " + std::to_string(k - f) +
                         " after the hit");
            const support::Frame &fr = r.frames[(size_t)k - 1];
            EXPECT_EQ(fr.at("level"), p.level);
            EXPECT_EQ(fr.at("lives"), p.lives);
            EXPECT_EQ(fr.at("exploding"), p.exploding);
            EXPECT_EQ(fr.at("ziping"), p.ziping);
            EXPECT_EQ(fr.at("loadNext"), p.loadNext);
            EXPECT_EQ(fr.at("showLevelFinish"), p.banner == countdown ? f + p.to - k : p.banner);
            EXPECT_EQ(fr.at("destroyable"), p.destroyable);
        }
    }
}

} // namespace
