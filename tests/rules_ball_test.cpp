// The ball on its own: motion inside the limits, the sideways rebound, explosion and zip.
#include "game/ball.h"
#include "rules_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Each test gets its own ball on a freshly started headless game. The effect queue is emptied
// last, so later comparisons see only the sounds the test itself causes.
class BallTest : public testing::Test {
  protected:
    void SetUp() override {
        rules::startHeadlessGame(".");
        rules::takeEffects();
    }
    Ball ball;
};

// One call of move: the state and steering before it, the field limits passed to it, and the
// position and direction expected after it.
struct MoveCase {
    const char *name;
    int x, y, ydir, steer, maxx, maxy;
    int wantX, wantY, wantYDir;
};

void PrintTo(const MoveCase &c, std::ostream *os) {
    *os << c.name;
}

class BallMove : public BallTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(BallMove, StaysInsideTheLimits) {
    const MoveCase &c = GetParam();
    ball.setPosition(c.x, c.y);
    ball.setDirection(c.ydir);
    ball.move(c.steer, c.maxx, c.maxy);
    int x, y, dx, dy;
    ball.getPosition(&x, &y);
    ball.getDifference(&dx, &dy);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
    EXPECT_EQ(ball.getYDir(), c.wantYDir);
    EXPECT_EQ(dx, c.x - c.wantX); // the reverse of this frame's motion
    EXPECT_EQ(dy, c.y - c.wantY);
}

// The ball is 8 units wide and high, so 320 - 8 = 312 and 256 - 8 = 248 are the last positions
// inside. Falling from 248 would give 249, so the ball turns and ends at 247 in the same frame.
INSTANTIATE_TEST_SUITE_P(
    Ball, BallMove,
    testing::Values(MoveCase{"SteersRightWhileFalling", 100, 100, 1, 1, 320, 256, 101, 101, 1},
                    MoveCase{"SteersLeftWhileRising", 100, 100, -1, -1, 320, 256, 99, 99, -1},
                    MoveCase{"RightSideStops", 312, 100, 1, 1, 320, 256, 312, 101, 1},
                    MoveCase{"LeftSideStops", 0, 100, 1, -1, 320, 256, 0, 101, 1},
                    MoveCase{"BottomTurnsBack", 100, 248, 1, 0, 320, 256, 100, 247, -1},
                    MoveCase{"TouchingBottomIsInside", 100, 247, 1, 0, 320, 256, 100, 248, 1},
                    MoveCase{"TopTurnsBack", 100, 0, -1, 0, 320, 256, 100, 1, 1},
                    // A field narrower than the ball: the left side wins.
                    MoveCase{"FieldNarrowerThanBall", 50, 100, 1, 1, 4, 256, 0, 101, 1}),
    [](const testing::TestParamInfo<MoveCase> &i) { return std::string(i.param.name); });

// For direction 1, eight moves against the steering take x from 100 to 108, and the ninth obeys
// the steering again and gives 107. For direction -1 the path runs to 92 and back to 93.
TEST_F(BallTest, ReboundIgnoresSteeringForEightFrames) {
    for (int direction : {-1, 1}) {
        ball.setPosition(100, 100);
        ball.redirectX(direction);
        for (int f = 1; f <= 8; f++) {
            ball.move(-direction, 320, 256); // steering against the rebound
            int x, y;
            ball.getPosition(&x, &y);
            ASSERT_EQ(x, 100 + f * direction) << "frame " << f;
        }
        ball.move(-direction, 320, 256);
        int x, y;
        ball.getPosition(&x, &y);
        EXPECT_EQ(x, 100 + 7 * direction) << "steering is back on the ninth frame";
    }
}

TEST_F(BallTest, NewPositionCancelsRebound) {
    ball.redirectX(-1);
    ball.setPosition(100, 100);
    ball.move(1, 320, 256);
    int x, y;
    ball.getPosition(&x, &y);
    // A rebound still in force would give 99, so 101 shows that setPosition dropped it.
    EXPECT_EQ(x, 101);
}

// paint returns 0 for 35 frames and -1 on the 36th only, the same frame that stops the rumble.
TEST_F(BallTest, ExplosionLastsThirtySixFramesWithRumble) {
    HOST_RecordCalls(true);
    HOST_ClearRecordedCalls();
    ball.makeExplode();
    EXPECT_EQ(rules::takeEffects(), std::vector<sound_t *>{&explosion_effect});
    for (int f = 1; f <= 35; f++) {
        ASSERT_EQ(ball.paint(), 0) << "frame " << f;
        ASSERT_TRUE(ball.isExplosion()) << "frame " << f;
    }
    // Keeps the calls whose text starts with WPAD_Rumble, so other recorded calls do not disturb
    // the comparison.
    auto rumbles = [] {
        std::vector<std::string> r;
        for (const std::string &c : HOST_RecordedCalls())
            if (c.rfind("WPAD_Rumble", 0) == 0)
                r.push_back(c);
        return r;
    };
    EXPECT_EQ(rumbles(), std::vector<std::string>{"WPAD_Rumble(on)"});
    EXPECT_EQ(ball.paint(), -1);
    EXPECT_FALSE(ball.isExplosion());
    EXPECT_EQ(rumbles(), (std::vector<std::string>{"WPAD_Rumble(on)", "WPAD_Rumble(off)"}));
    EXPECT_EQ(ball.paint(), 0) << "a second explosion needs a new start";
    HOST_RecordCalls(false);
}

// Unlike the explosion, the zip returns 0 on its last frame too, so isZip is what tells that it is
// over.
TEST_F(BallTest, ZipLastsFifteenFramesAndReportsNothing) {
    ball.makeZip();
    EXPECT_EQ(rules::takeEffects(), std::vector<sound_t *>{&zip_effect});
    for (int f = 1; f <= 14; f++) {
        ASSERT_EQ(ball.paint(), 0) << "frame " << f;
        ASSERT_TRUE(ball.isZip()) << "frame " << f;
    }
    EXPECT_EQ(ball.paint(), 0);
    EXPECT_FALSE(ball.isZip());
}

TEST_F(BallTest, NewPositionLeavesAnimationsRunning) {
    ball.makeExplode();
    ball.makeZip();
    ball.setPosition(50, 50);
    EXPECT_TRUE(ball.isExplosion());
    EXPECT_TRUE(ball.isZip());
    rules::takeEffects();
}

} // namespace
