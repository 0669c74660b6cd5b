// A board's play saved and restored: the frames that follow a restore are those that followed
// the save, and a frame played without drawing is the game loop's frame.
#include "game/board.h"
#include "rules_support.h"
#include "support/levelfile.h"
#include "support/tempdir.h"
#include "wii/gamecubepad.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Everything of a play state that a player could notice, as text.
std::string describe(const Board::PlayState &s) {
    std::ostringstream o;
    int x, y;
    s.ball.getPosition(&x, &y);
    o << "level " << s.level.getLevelNr() << " ball " << x << "," << y << " colour "
      << s.ball.getColor() << " ydir " << s.ball.getYDir() << " exploding " << s.ball.isExplosion()
      << " zip " << s.ball.isZip() << " lives " << s.lives << " destroyed " << s.destroyedBlocks
      << " banner " << s.showLevelFinish << " next " << s.loadNext;
    for (const blockmove &m : s.moving)
        o << " move " << m.blocknr << "@" << m.cur_x << "," << m.cur_y;
    for (const blockdestroy &d : s.destroyed)
        o << " shrink " << d.blocknr << "@" << d.x << "," << d.y << ":" << d.state;
    o << " grid ";
    for (int cx = 0; cx < s.level.getWidth(); cx++)
        for (int cy = 0; cy < s.level.getHeight(); cy++)
            o << (char)('A' + s.level.getBlock(cx, cy));
    return o.str();
}

struct Cell {
    int x, y, code;
};

struct StateCase {
    const char *name;
    std::vector<Cell> blocks; // on an empty 20 x 16 field
    int x, y, ydir;           // the ball, red
    unsigned buttons;         // held throughout
    std::function<bool(const Board &)> begun;
    int into; // frames after the first one where BEGUN holds
};

void PrintTo(const StateCase &c, std::ostream *os) {
    *os << c.name;
}

class PlayState : public testing::TestWithParam<StateCase> {
  protected:
    void SetUp() override {
        rules::startHeadlessGame(dir.path());
        const StateCase &c = GetParam();
        support::LevelFile file(20, 16);
        file.set(19, 15, 1); // keeps the level unfinished unless a case clears it
        for (const Cell &b : c.blocks)
            file.set(b.x, b.y, b.code);
        file.write(dir, 100);
        level.setLevelNr(100);
        board.setLevel(&level);
        board.showLevelFinish = 0;
        board.ball->setPosition(c.x, c.y);
        board.ball->setDirection(c.ydir);
        board.ball->setColor(0);
    }
    void TearDown() override { rules::takeEffects(); }

    // The game loop's frame: the pad read through the kit, and the drawing.
    void gameFrame(unsigned buttons) {
        HOST_SetTestButtons(buttons, 0);
        board.checkCollisions();
        board.paint();
        board.checkLevelFinish();
        rules::takeEffects();
    }
    // Plays with the case's buttons to its moment, and keeps the play there in SAVED.
    void playToTheCase(Board::PlayState &saved) {
        const StateCase &c = GetParam();
        int frames = 0;
        while (!c.begun(board)) {
            ASSERT_LT(++frames, 400) << "the case never gets there";
            gameFrame(c.buttons);
        }
        for (int f = 0; f < c.into; f++)
            gameFrame(c.buttons);
        board.savePlay(saved);
    }
    std::string now() {
        Board::PlayState s;
        board.savePlay(s);
        return describe(s);
    }

    support::TempDir dir;
    Level level;
    Board board;
};

TEST_P(PlayState, RestoredPlayGoesOnAsBefore) {
    const StateCase &c = GetParam();
    Board::PlayState saved;
    ASSERT_NO_FATAL_FAILURE(playToTheCase(saved));

    const int kFollowing = 80; // past the end of each animation
    std::vector<std::string> before;
    for (int f = 0; f < kFollowing; f++) {
        gameFrame(c.buttons);
        before.push_back(now());
    }

    board.restorePlay(saved);
    EXPECT_EQ(now(), describe(saved));
    for (int f = 0; f < kFollowing; f++) {
        board.playFrame((int)c.buttons);
        rules::takeEffects();
        ASSERT_EQ(now(), before[(size_t)f]) << "frame " << f + 1 << " after the restore";
    }
}

// The buttons held in the frame before (old_pad) only tell a new press of START: restored with
// any of the solver's inputs held before, and played on with the same inputs, play goes on
// alike. The solver takes such states for one.
TEST_P(PlayState, ButtonsHeldBeforeChangeNothingButStart) {
    const StateCase &c = GetParam();
    Board::PlayState saved;
    ASSERT_NO_FATAL_FAILURE(playToTheCase(saved));

    // The inputs that follow: the case's own buttons, then a turn each way.
    const unsigned following[] = {c.buttons,    c.buttons,    0, BUTTON_LEFT, BUTTON_LEFT,
                                  BUTTON_RIGHT, BUTTON_RIGHT, 0};
    std::vector<std::string> first;
    for (int held : {0, (int)BUTTON_LEFT, (int)BUTTON_RIGHT}) {
        SCOPED_TRACE(held);
        saved.old_pad = held;
        board.restorePlay(saved);
        std::vector<std::string> seen;
        for (int f = 0; f < 80; f++) {
            board.playFrame((int)following[(size_t)f / 10]);
            rules::takeEffects();
            seen.push_back(now());
        }
        if (first.empty())
            first = seen;
        EXPECT_EQ(seen, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayState,
                         testing::Values(
                             // A red movable block in the ball's way, pushed right along its row.
                             StateCase{"MidSlide",
                                       {{8, 5, 21}},
                                       116,
                                       84,
                                       1,
                                       BUTTON_RIGHT,
                                       [](const Board &b) { return b.movingblocks != nullptr; },
                                       11},
                             // A skull below the falling ball.
                             StateCase{"MidExplosion",
                                       {{4, 8, 10}},
                                       68,
                                       80,
                                       1,
                                       0,
                                       [](const Board &b) { return b.ball->isExplosion() != 0; },
                                       10},
                             // The last red block destroyed from above: its shrinking and the zip
                             // overlap, and the level that follows is loaded.
                             StateCase{"MidZip",
                                       {{19, 15, 0}, {4, 8, 1}},
                                       68,
                                       80,
                                       1,
                                       0,
                                       [](const Board &b) { return b.ball->isZip() != 0; },
                                       4}),
                         [](const testing::TestParamInfo<StateCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
