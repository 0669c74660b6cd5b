// The rules of play on a board in this process: the block table, the probes around the ball,
// pushing, the block animations, extra lives, lost lives and continues.
#include "game/board.h"
#include "game/menu.h"
#include "rules_support.h"
#include "support/levelfile.h"
#include "support/tempdir.h"
#include "wii/gamecubepad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Dir = Board::ball_direction;

const unsigned LEFT = BUTTON_LEFT, RIGHT = BUTTON_RIGHT, START = BUTTON_START;

// Level 100: an empty 20 x 16 field without walls, kept unfinished by one red block in the
// bottom-right corner, far from every case.
class BoardTest : public testing::Test {
  protected:
    // The order matters: the level file must exist in the host folder before setLevelNr selects
    // level 100, and the board takes the level after that.
    void SetUp() override {
        rules::startHeadlessGame(dir.path());
        support::LevelFile(20, 16).set(19, 15, 1).write(dir, 100);
        level.setLevelNr(100);
        board.setLevel(&level);
        // Clears the level banner, which would otherwise hold the ball still and ignore the
        // buttons for its first frames.
        board.showLevelFinish = 0;
        rules::takeEffects();
    }
    // Runs even when a failed ASSERT has left the test early, so sounds still queued do not carry
    // over to the next test.
    void TearDown() override { rules::takeEffects(); }

    // Also cancels a rebound in progress, because setPosition does. The default colour 0 is the
    // one that destroys code 1 and pushes code 21.
    void placeBall(int x, int y, int ydir, int colour = 0) {
        board.ball->setPosition(x, y);
        board.ball->setDirection(ydir);
        board.ball->setColor(colour);
    }
    void ballAt(int *x, int *y) { board.ball->getPosition(x, y); }

    // One frame of the game loop with these buttons held (sound and flip left out).
    void playFrame(unsigned buttons) {
        // The buttons must be set before checkCollisions, which reads them. Painting then advances
        // the animations, and the check for a finished level sees the grid as this frame left it.
        HOST_SetTestButtons(buttons, 0);
        board.checkCollisions();
        board.paint();
        board.checkLevelFinish();
    }

    // Members are destroyed in reverse order, so the board goes first, then the level it points
    // to, and the folder last. Keep this order of declaration.
    support::TempDir dir; // the host folder
    Level level;
    Board board;
};

// ---------------------------------------------------------------- the block table

struct BlockCase {
    // One hit on a single block: the ball's colour and the cell's code before it, and what the hit
    // must leave behind in the grid, the ball and the effect queue.
    const char *name;
    int colour, code;
    int turns;       // crashBlockAt's answer
    int codeAfter;   // of the cell
    int colourAfter; // of the ball
    sound_t *sound;  // the one effect queued, or none
    bool explodes;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const BlockCase &c, std::ostream *os) {
    *os << c.name;
}

class BlockTable : public BoardTest, public testing::WithParamInterface<BlockCase> {};

// Hits the middle of cell (5, 5), where 5 * 16 + 8 = 88 and 88 / 16 = 5. No case here may start a
// slide, so the list of moving blocks has to stay empty throughout.
TEST_P(BlockTable, AppliesTheRuleOfTheCode) {
    const BlockCase &c = GetParam();
    level.setBlock(5, 5, c.code);
    board.ball->setColor(c.colour);
    EXPECT_EQ(board.crashBlockAt(5 * 16 + 8, 5 * 16 + 8, Board::BALL_DOWN), c.turns);
    EXPECT_EQ(level.getBlock(5, 5), c.codeAfter);
    EXPECT_EQ(board.ball->getColor(), c.colourAfter);
    EXPECT_EQ(board.ball->isExplosion() != 0, c.explodes);
    std::vector<sound_t *> want;
    if (c.sound)
        want.push_back(c.sound);
    EXPECT_EQ(rules::takeEffects(), want);
    // A block counts as destroyed only when a code other than 0 became 0. The second half keeps
    // the EmptyCell case, which is 0 before and after, from expecting a count and an animation.
    bool destroyed = c.codeAfter == 0 && c.code != 0;
    EXPECT_EQ(board.destroyedBlocks, destroyed ? 1 : 0);
    // Must be an ASSERT, since the lines below follow the pointer when a block was destroyed.
    ASSERT_EQ(board.destroyedblocks != nullptr, destroyed);
    if (destroyed) {
        const blockdestroy &d = *board.destroyedblocks;
        EXPECT_EQ(d.blocknr, c.code);
        EXPECT_EQ(d.x, 5);
        EXPECT_EQ(d.y, 5);
        EXPECT_EQ(d.state, 0);
    }
    EXPECT_EQ(board.movingblocks, nullptr);
}

// Codes 1 to 9 vanish when the ball's colour is the code less 1, so colour 2 destroys code 3 but
// not code 2. A colour block gives the ball its code less 11: 14 gives colour 3 and 19 gives
// colour 8. Code 22 stays put because it needs colour 1. Walls turn the ball, silently at 30 and
// with a sound from 31 up.
INSTANTIATE_TEST_SUITE_P(
    Board, BlockTable,
    testing::Values(
        BlockCase{"EmptyCell", 0, 0, 1, 0, 0, nullptr, false},
        BlockCase{"DestroyableOfBallColour", 2, 3, 1, 0, 2, &blockdestroy_effect, false},
        BlockCase{"DestroyableOfLastColour", 8, 9, 1, 0, 8, &blockdestroy_effect, false},
        BlockCase{"DestroyableOfOtherColour", 2, 2, 1, 2, 2, nullptr, false},
        BlockCase{"Deadly", 0, 10, 0, 10, 0, &explosion_effect, true},
        BlockCase{"ColourBlock", 0, 14, 1, 14, 3, &colorchange_effect, false},
        BlockCase{"ColourBlockOfBallColour", 3, 14, 1, 14, 3, &colorchange_effect, false},
        BlockCase{"LastColourBlock", 0, 19, 1, 19, 8, &colorchange_effect, false},
        BlockCase{"Filler", 0, 20, 1, 20, 0, nullptr, false},
        BlockCase{"MovableOfOtherColour", 0, 22, 1, 22, 0, nullptr, false},
        BlockCase{"SilentWall", 0, 30, 1, 30, 0, nullptr, false},
        BlockCase{"FirstSoundingWall", 0, 31, 1, 31, 0, &balldrop_effect, false},
        BlockCase{"LastTileWall", 0, 44, 1, 44, 0, &balldrop_effect, false},
        BlockCase{"HighestCode", 0, 255, 1, 255, 0, &balldrop_effect, false}),
    [](const testing::TestParamInfo<BlockCase> &i) { return std::string(i.param.name); });

// Coordinates from -15 to -1 still fall in cell 0, as integer division by 16 rounds toward zero,
// while -16 is outside. The block in cell (1, 0) guards the lower edge: the grid is stored by
// columns of 16, so row 16 of column 0 would be byte 16, which is cell (1, 0), and (0, 256) would
// wrongly read 34 without a range check.
TEST_F(BoardTest, CellsOutsideTheGridAreEmptyAndDoNotTurn) {
    level.setBlock(0, 0, 33);
    level.setBlock(1, 0, 34);
    level.setBlock(19, 15, 32);
    struct {
        int x, y, code;
    } points[] = {{0, 0, 33},  {15, 15, 33}, {16, 0, 34},  {319, 255, 32},
                  {-1, 0, 33}, {0, -15, 33}, {-16, 0, 0},  {0, -16, 0},
                  {320, 0, 0}, {0, 256, 0},  {320, 255, 0}};
    for (const auto &p : points)
        EXPECT_EQ(board.getBlockAt(p.x, p.y), p.code) << "at " << p.x << ", " << p.y;
    // Outside the grid the answer is 0, no turn, whereas an empty cell inside it answers 1, as the
    // EmptyCell case shows.
    EXPECT_EQ(board.crashBlockAt(320, 0, Board::BALL_RIGHT), 0);
    EXPECT_EQ(board.crashBlockAt(0, 256, Board::BALL_DOWN), 0);
    EXPECT_TRUE(rules::takeEffects().empty());
}

// The level is finished when no destroyable block is left, wherever the last one was seen and
// whatever grid is put in the board after it: blocks taken away and put back in turn.
TEST_F(BoardTest, FinishedOnlyWithNoDestroyableBlockLeft) {
    // The steps build on each other: the grid is never reset between them, so each verdict depends
    // on all the blocks placed so far.
    struct Step {
        int x, y, code;
        bool finished; // after the step
    };
    // clang-format off
    const Step steps[] = {
        {19, 15, 1,  false}, // the corner block of every case
        {2,  3,  9,  false}, // another, earlier in the grid
        {19, 15, 0,  false},
        {2,  3,  0,  true},
        {2,  3,  10, true},  // a skull is not destroyable
        {19, 15, 5,  false},
        {19, 15, 21, true},  // nor is a movable block
        {0,  0,  1,  false}, // the first cell
        {0,  0,  0,  true},
        {19, 14, 3,  false},
    };
    // clang-format on
    for (const Step &step : steps) {
        // Adds the cell of the current step to a failure message, since the checks in the loop
        // share their source lines.
        SCOPED_TRACE(std::to_string(step.x) + ", " + std::to_string(step.y));
        level.setBlock(step.x, step.y, step.code);
        EXPECT_EQ(board.isLevelFinished() != 0, step.finished);
    }
    // Grids restored into the board: their own blocks count, not those the board saw before.
    Board::PlayState withBlock, without;
    // This state still holds code 3 in cell (19, 14) from the last step. Emptying that cell before
    // the second save makes the two states differ in this one block, which alone decides the
    // verdict.
    board.savePlay(withBlock);
    level.setBlock(19, 14, 0);
    board.savePlay(without);
    board.restorePlay(withBlock);
    EXPECT_EQ(board.isLevelFinished(), 0);
    board.restorePlay(without);
    EXPECT_NE(board.isLevelFinished(), 0);
    // The board has just judged the level finished. Bringing the block back must undo that
    // verdict, so neither the answer nor the place of the last block found may outlive a restore.
    board.restorePlay(withBlock);
    EXPECT_EQ(board.isLevelFinished(), 0);
}

// The count may stand at 120 without a reward. The next block sets it to 0 and adds the life,
// taking lives from 15 to 16, and the one after it starts again at 1. A full round is therefore
// 121 blocks.
TEST_F(BoardTest, EveryHundredAndTwentyFirstBlockGivesALife) {
    board.destroyedBlocks = 119;
    for (int x = 3; x <= 5; x++)
        level.setBlock(x, 2, 1);
    board.crashBlockAt(3 * 16, 2 * 16, Board::BALL_UP);
    EXPECT_EQ(board.destroyedBlocks, 120);
    EXPECT_EQ(board.lives, 15);
    board.crashBlockAt(4 * 16, 2 * 16, Board::BALL_UP);
    EXPECT_EQ(board.destroyedBlocks, 0);
    EXPECT_EQ(board.lives, 16);
    board.crashBlockAt(5 * 16, 2 * 16, Board::BALL_UP);
    EXPECT_EQ(board.destroyedBlocks, 1);
    EXPECT_EQ(board.lives, 16);
}

// The second block is hit one frame after the first, so its animation runs one frame behind. After
// eight calls the first entry is at state 8 and still listed. The ninth call removes it and the
// tenth removes the second, so an entry leaves on the call after its eighth drawing.
TEST_F(BoardTest, VanishingBlocksQueueInOrderAndLastEightFrames) {
    level.setBlock(3, 2, 1);
    level.setBlock(4, 2, 1);
    board.crashBlockAt(3 * 16, 2 * 16, Board::BALL_UP);
    board.paintBlockDestroy();
    board.crashBlockAt(4 * 16, 2 * 16, Board::BALL_UP);
    ASSERT_NE(board.destroyedblocks, nullptr);
    // Both pointers are asserted before use, and the order checked below shows that a new entry
    // goes to the tail of the list.
    ASSERT_NE(board.destroyedblocks->next, nullptr);
    EXPECT_EQ(board.destroyedblocks->x, 3);
    EXPECT_EQ(board.destroyedblocks->next->x, 4);
    for (int f = 2; f <= 8; f++)
        board.paintBlockDestroy();
    ASSERT_NE(board.destroyedblocks, nullptr);
    EXPECT_EQ(board.destroyedblocks->state, 8) << "the first is drawn for the eighth time";
    board.paintBlockDestroy();
    ASSERT_NE(board.destroyedblocks, nullptr);
    EXPECT_EQ(board.destroyedblocks->x, 4);
    EXPECT_EQ(board.destroyedblocks->next, nullptr);
    board.paintBlockDestroy();
    EXPECT_EQ(board.destroyedblocks, nullptr);
}

// ---------------------------------------------------------------- pushing

struct PushCase {
    // One push: the ball's colour, the cell of the block, the direction of travel and what stands
    // in the way, then whether the block moves and which sound is queued.
    const char *name;
    int colour, bx, by;
    Dir dir;
    int blocker; // code put in the destination cell, 0 for none
    bool moves;
    sound_t *sound;
};

void PrintTo(const PushCase &c, std::ostream *os) {
    *os << c.name;
}

class Push : public BoardTest, public testing::WithParamInterface<PushCase> {};

// A movable block has code 21 plus its colour, so a ball of colour 4 pushes code 25. The code is
// derived from the ball's colour here, so a refusal can only come from the destination.
TEST_P(Push, MovesOneCellWhenTheWayIsFree) {
    const PushCase &c = GetParam();
    const int code = 21 + c.colour;
    // Each comparison counts as 1 or 0, so the target is one cell along the travel direction: from
    // (5, 5), BALL_RIGHT gives (6, 5) and BALL_UP gives (5, 4).
    int tx = c.bx + (c.dir == Board::BALL_RIGHT) - (c.dir == Board::BALL_LEFT);
    int ty = c.by + (c.dir == Board::BALL_DOWN) - (c.dir == Board::BALL_UP);
    level.setBlock(c.bx, c.by, code);
    if (c.blocker)
        level.setBlock(tx, ty, c.blocker);
    board.ball->setColor(c.colour);
    // The point lies off the centre of the cell, as a hit on an edge would. The answer is 1
    // whether or not the block can move, so the ball turns in both cases.
    EXPECT_EQ(board.crashBlockAt(c.bx * 16 + 3, c.by * 16 + 12, c.dir), 1);
    std::vector<sound_t *> want;
    if (c.sound)
        want.push_back(c.sound);
    EXPECT_EQ(rules::takeEffects(), want);
    if (!c.moves) {
        EXPECT_EQ(level.getBlock(c.bx, c.by), code);
        EXPECT_EQ(board.movingblocks, nullptr);
        return;
    }
    // The block leaves the grid at once and lives only in the list of moving blocks until it
    // lands. During the slide both cells read as empty.
    EXPECT_EQ(level.getBlock(c.bx, c.by), 0);
    EXPECT_EQ(level.getBlock(tx, ty), 0) << "the destination fills when the block lands";
    ASSERT_NE(board.movingblocks, nullptr);
    const blockmove &m = *board.movingblocks;
    EXPECT_EQ(m.blocknr, code);
    // Slides are measured in units of 22 to a cell, not in the 16 of the ball's field. A push from
    // column 5 to column 6 runs from 110 to 132.
    EXPECT_EQ(m.cur_x, c.bx * 22);
    EXPECT_EQ(m.cur_y, c.by * 22);
    EXPECT_EQ(m.end_x, tx * 22);
    EXPECT_EQ(m.end_y, ty * 22);
    EXPECT_EQ(m.xp, tx);
    EXPECT_EQ(m.yp, ty);
    EXPECT_EQ(m.next, nullptr);
    EXPECT_EQ(board.destroyedBlocks, 0);
}

// A block stopped by another one makes the drop sound, while one at the edge of the grid stays
// silent. The free moves use colours 0, 4 and 8 and so cover codes 21, 25 and 29.
INSTANTIATE_TEST_SUITE_P(
    Board, Push,
    testing::Values(
        PushCase{"Left", 0, 5, 5, Board::BALL_LEFT, 0, true, &blockmove_effect},
        PushCase{"Right", 4, 5, 5, Board::BALL_RIGHT, 0, true, &blockmove_effect},
        PushCase{"Up", 8, 5, 5, Board::BALL_UP, 0, true, &blockmove_effect},
        PushCase{"Down", 0, 5, 5, Board::BALL_DOWN, 0, true, &blockmove_effect},
        PushCase{"IntoSilentWall", 0, 5, 5, Board::BALL_RIGHT, 30, false, &balldrop_effect},
        PushCase{"IntoDestroyable", 0, 5, 5, Board::BALL_DOWN, 1, false, &balldrop_effect},
        PushCase{"OffTheRightEdge", 0, 19, 5, Board::BALL_RIGHT, 0, false, nullptr},
        PushCase{"OffTheLeftEdge", 0, 0, 5, Board::BALL_LEFT, 0, false, nullptr},
        PushCase{"OffTheTop", 0, 5, 0, Board::BALL_UP, 0, false, nullptr},
        PushCase{"OffTheBottom", 0, 5, 15, Board::BALL_DOWN, 0, false, nullptr}),
    [](const testing::TestParamInfo<PushCase> &i) { return std::string(i.param.name); });

// The colours match and the neighbouring cells are free, so the missing direction is the only
// thing that stops the block. The ball still turns.
TEST_F(BoardTest, PushWithoutATravelDirectionMovesNothing) {
    level.setBlock(5, 5, 21);
    testing::internal::CaptureStdout();
    EXPECT_EQ(board.crashBlockAt(5 * 16, 5 * 16, Board::BALL_UNKNOWN), 1);
    // Pushes text still held in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error unknown ball state.\n");
    EXPECT_EQ(level.getBlock(5, 5), 21);
    EXPECT_EQ(board.movingblocks, nullptr);
    EXPECT_TRUE(rules::takeEffects().empty());
}

// The red block slides from 110 to 132 and the green one from 154 to 132, one unit a frame. Green
// starts one frame later, so it lands one frame later and overwrites the red code in the shared
// cell.
TEST_F(BoardTest, TwoBlocksSlidingIntoOneCellLandOnTheTwentySecondFrame) {
    level.setBlock(5, 5, 21); // red, pushed right
    level.setBlock(7, 5, 22); // green, pushed left into the same cell before the red lands
    board.crashBlockAt(5 * 16 + 15, 5 * 16 + 8, Board::BALL_RIGHT);
    board.paintBlockMove();
    // Colour 1 is needed to push code 22. With the colour left at red the second hit would only
    // turn the ball.
    board.ball->setColor(1);
    board.crashBlockAt(7 * 16, 5 * 16 + 8, Board::BALL_LEFT);
    EXPECT_EQ(rules::takeEffects(), (std::vector<sound_t *>{&blockmove_effect, &blockmove_effect}))
        << "the destination is still empty in the grid";
    for (int f = 2; f <= 21; f++)
        board.paintBlockMove();
    EXPECT_EQ(level.getBlock(6, 5), 0) << "21 frames: the red block is one unit short";
    board.paintBlockMove();
    EXPECT_EQ(level.getBlock(6, 5), 21) << "the red block lands on its 22nd frame";
    ASSERT_NE(board.movingblocks, nullptr);
    EXPECT_EQ(board.movingblocks->next, nullptr);
    board.paintBlockMove();
    EXPECT_EQ(level.getBlock(6, 5), 22) << "the later block lands on top and stays";
    EXPECT_EQ(board.movingblocks, nullptr);
    EXPECT_EQ(level.getBlock(5, 5), 0);
    EXPECT_EQ(level.getBlock(7, 5), 0);
}

// ---------------------------------------------------------------- probes of one frame

struct Cell {
    // A grid cell, counted in columns and rows rather than in ball units, with the code to place
    // there.
    int x, y, code;
};

// One frame of checkCollisions: the ball and the buttons before it, the blocks around it, and
// which of them the frame may destroy.
struct ProbeCase {
    const char *name;
    int x, y, ydir; // before the frame
    unsigned buttons;
    std::vector<Cell> blocks;
    std::vector<Cell> gone; // blocks destroyed by the frame (code unused)
    int wantX, wantY, wantYDir;
    bool explodes;
};

void PrintTo(const ProbeCase &c, std::ostream *os) {
    *os << c.name;
}

class Probe : public BoardTest, public testing::WithParamInterface<ProbeCase> {};

// Take SideAndDownInOneFrame: the ball moves from (71, 119) to (72, 120). The front probe (80,
// 124) finds cell (5, 7), and the one below at (76, 128) finds cell (4, 8). Both blocks go, and
// the turn leaves y at 118, one above where the frame began.
TEST_P(Probe, FindsTheBlocksOfTheRules) {
    const ProbeCase &c = GetParam();
    for (const Cell &b : c.blocks)
        level.setBlock(b.x, b.y, b.code);
    placeBall(c.x, c.y, c.ydir);
    HOST_SetTestButtons(c.buttons, 0);
    board.checkCollisions();
    // Blocks that should survive are checked too, which is how the cases with two blocks prove
    // that a probe stops at its first hit.
    for (const Cell &b : c.blocks) {
        bool gone = false;
        for (const Cell &g : c.gone)
            gone = gone || (g.x == b.x && g.y == b.y);
        EXPECT_EQ(level.getBlock(b.x, b.y), gone ? 0 : b.code) << "cell " << b.x << ", " << b.y;
    }
    int x, y;
    ballAt(&x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
    EXPECT_EQ(board.ball->getYDir(), c.wantYDir);
    EXPECT_EQ(board.ball->isExplosion() != 0, c.explodes);
}

// Moving right and up into (72, 108): the front probe (80, 112) lies in cell (5, 7), the
// inner probes (79, 110) and (79, 114) in cells (4, 6) and (4, 7), the vertical probes in
// cell (4, 6). Falling with x 89 the vertical probes x + 4, x + 7, x + 1 lie in columns
// 5, 6, 5; with x 92 in columns 6, 6, 5.
INSTANTIATE_TEST_SUITE_P(
    Board, Probe,
    testing::Values(
        ProbeCase{"RightFront", 71, 100, -1, RIGHT, {{5, 6, 1}}, {{5, 6, 0}}, 72, 99, -1, false},
        ProbeCase{
            "LeftFrontOnOwnColumn", 96, 100, -1, LEFT, {{5, 6, 1}}, {{5, 6, 0}}, 95, 99, -1, false},
        ProbeCase{
            "RightUpperInner", 71, 109, -1, RIGHT, {{4, 6, 1}}, {{4, 6, 0}}, 72, 108, -1, false},
        ProbeCase{
            "RightLowerInner", 71, 109, -1, RIGHT, {{4, 7, 1}}, {{4, 7, 0}}, 72, 108, -1, false},
        ProbeCase{"UpperInnerBeforeLower",
                  71,
                  109,
                  -1,
                  RIGHT,
                  {{4, 6, 1}, {4, 7, 1}},
                  {{4, 6, 0}},
                  72,
                  108,
                  -1,
                  false},
        ProbeCase{"FrontSkipsInner",
                  71,
                  109,
                  -1,
                  RIGHT,
                  {{5, 7, 1}, {4, 7, 1}},
                  {{5, 7, 0}},
                  72,
                  108,
                  -1,
                  false},
        ProbeCase{"DownCentreFirst",
                  89,
                  119,
                  1,
                  0,
                  {{5, 8, 1}, {6, 8, 1}},
                  {{5, 8, 0}},
                  89,
                  118,
                  -1,
                  false},
        ProbeCase{"DownRightCorner", 89, 119, 1, 0, {{6, 8, 1}}, {{6, 8, 0}}, 89, 118, -1, false},
        ProbeCase{"DownLeftCorner", 92, 119, 1, 0, {{5, 8, 1}}, {{5, 8, 0}}, 92, 118, -1, false},
        ProbeCase{"DownCentreBeforeLeft",
                  92,
                  119,
                  1,
                  0,
                  {{5, 8, 1}, {6, 8, 1}},
                  {{6, 8, 0}},
                  92,
                  118,
                  -1,
                  false},
        ProbeCase{
            "UpOnOwnRow", 89, 144, -1, 0, {{5, 8, 1}, {6, 8, 1}}, {{5, 8, 0}}, 89, 145, 1, false},
        ProbeCase{"OtherColourTurnsOnly", 89, 119, 1, 0, {{5, 8, 2}}, {}, 89, 118, -1, false},
        ProbeCase{"NothingBelow", 89, 119, 1, 0, {{5, 9, 1}}, {}, 89, 120, 1, false},
        ProbeCase{"SideAndDownInOneFrame",
                  71,
                  119,
                  1,
                  RIGHT,
                  {{5, 7, 1}, {4, 8, 1}},
                  {{5, 7, 0}, {4, 8, 0}},
                  72,
                  118,
                  -1,
                  false},
        ProbeCase{"DeadlySideStillProbesDown",
                  71,
                  119,
                  1,
                  RIGHT,
                  {{5, 7, 10}, {4, 8, 1}},
                  {{4, 8, 0}},
                  72,
                  118,
                  -1,
                  true},
        // Row 16 of column 5 would be byte 96 of the grid: cell (6, 0).
        ProbeCase{
            "BelowTheLastRowIsEmpty", 89, 247, 1, 0, {{6, 0, 1}, {7, 0, 1}}, {}, 89, 248, 1, false},
        ProbeCase{
            "LeftAndRightHeldSteerNothing", 100, 100, 1, LEFT | RIGHT, {}, {}, 100, 101, 1, false}),
    [](const testing::TestParamInfo<ProbeCase> &i) { return std::string(i.param.name); });

// The first frame reaches x 72, where the front probe at 80 enters column 5 and hits the wall.
// Eight frames then run left from 71 to 64 although RIGHT is held, and the tenth obeys it again
// with 65. The single sound shows that the wall was hit once.
TEST_F(BoardTest, SidewaysHitReboundsForEightFramesAgainstSteering) {
    level.setBlock(5, 6, 31);
    placeBall(71, 100, -1);
    std::vector<int> xs;
    for (int f = 0; f < 10; f++) {
        playFrame(RIGHT);
        int x, y;
        ballAt(&x, &y);
        xs.push_back(x);
    }
    EXPECT_EQ(xs, (std::vector<int>{72, 71, 70, 69, 68, 67, 66, 65, 64, 65}));
    EXPECT_EQ(rules::takeEffects(), std::vector<sound_t *>{&balldrop_effect});
}

// A deadly block answers 0, so no rebound starts and x keeps following the steering. Three frames
// are well within the 36 of the explosion, so the ball is still exploding at the end.
TEST_F(BoardTest, DeadlyBlockSidewaysGivesNoRebound) {
    level.setBlock(5, 6, 10);
    placeBall(71, 100, -1);
    std::vector<int> xs;
    for (int f = 0; f < 3; f++) {
        playFrame(RIGHT);
        int x, y;
        ballAt(&x, &y);
        xs.push_back(x);
    }
    EXPECT_EQ(xs, (std::vector<int>{72, 73, 74})) << "it moves on while it explodes";
    EXPECT_TRUE(board.ball->isExplosion());
    EXPECT_EQ(level.getBlock(5, 6), 10);
}

// ---------------------------------------------------------------- the in-game menu

struct StartCase {
    // The animation running when START is pressed, and whether the press may open the menu.
    const char *name;
    bool exploding, zipping, opens;
};

void PrintTo(const StartCase &c, std::ostream *os) {
    *os << c.name;
}

class StartButton : public BoardTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartButton, OpensTheMenuOnlyWhileTheBallPlays) {
    const StartCase &c = GetParam();
    board.paint(); // makes the in-game menu
    placeBall(100, 100, 1);
    if (c.exploding)
        board.ball->makeExplode();
    if (c.zipping)
        board.ball->makeZip();
    // RIGHT is held as well, so that the move to x 101 can show that opening the menu does not cut
    // the frame short.
    HOST_SetTestButtons(START | RIGHT, 0);
    board.checkCollisions();
    EXPECT_EQ(board.pause != 0, c.opens);
    EXPECT_EQ(board.showMenu, 0);
    if (c.opens) {
        EXPECT_EQ(board.mainmenu->getOldPadData(), (int)(START | RIGHT))
            << "the press that opened the menu is not a press inside it";
    }
    int x, y;
    ballAt(&x, &y);
    EXPECT_EQ(x, 101) << "the rest of the frame still runs";
    EXPECT_EQ(y, 101);
}

INSTANTIATE_TEST_SUITE_P(Board, StartButton,
                         testing::Values(StartCase{"WhilePlaying", false, false, true},
                                         StartCase{"WhileExploding", true, false, false},
                                         StartCase{"WhileZipping", false, true, false}),
                         [](const testing::TestParamInfo<StartCase> &i) {
                             return std::string(i.param.name);
                         });

// The zip ends after 15 paints, so START stays down for five more frames with nothing to block the
// menu. It must stay closed, because a press counts only on the frame the button goes down.
TEST_F(BoardTest, StartHeldThroughTheZipDoesNotOpenTheMenuLater) {
    placeBall(100, 100, 1);
    board.ball->makeZip();
    for (int f = 0; f < 20; f++) {
        HOST_SetTestButtons(START, 0);
        board.checkCollisions();
        board.ball->paint();
    }
    EXPECT_FALSE(board.ball->isZip());
    EXPECT_EQ(board.pause, 0);
    // One frame without buttons makes the board note the release. Without it the next START would
    // still count as held.
    HOST_SetTestButtons(0, 0);
    board.checkCollisions();
    HOST_SetTestButtons(START, 0);
    board.checkCollisions();
    EXPECT_NE(board.pause, 0) << "a new press opens it";
}

// The board compares the buttons with old_pad to find new presses, and the banner leaves old_pad
// as it was. START held since before the banner is therefore old when it ends, while START first
// pressed during it counts as new on the next frame.
TEST_F(BoardTest, BannerFreezesTheBoardAndReadsNoButtons) {
    for (bool heldBefore : {true, false}) {
        placeBall(100, 100, 1);
        board.pause = 0;
        board.old_pad = heldBefore ? START : 0;
        board.showLevelFinish = 3;
        for (int f = 0; f < 3; f++)
            playFrame(START | RIGHT);
        int x, y;
        ballAt(&x, &y);
        EXPECT_EQ(x, 100);
        EXPECT_EQ(y, 100);
        EXPECT_EQ(board.pause, 0);
        EXPECT_EQ(board.showLevelFinish, 0);
        playFrame(START | RIGHT);
        EXPECT_EQ(board.pause != 0, !heldBefore)
            << (heldBefore ? "held since before the banner: not a new press"
                           : "pressed during the banner: new once it ends");
        // The ball moves on this frame in both passes, also when the same frame opens the menu.
        ballAt(&x, &y);
        EXPECT_EQ(x, 101);
    }
}

// ---------------------------------------------------------------- lives

struct LifeCase {
    // The level, lives and block count before the explosion, then the same three after it.
    const char *name;
    int levelNr, lives, destroyed;
    int wantLevel, wantLives, wantDestroyed;
};

void PrintTo(const LifeCase &c, std::ostream *os) {
    *os << c.name;
}

class LifeLost : public BoardTest, public testing::WithParamInterface<LifeCase> {};

// The life goes on the 36th paint, when the ball's own paint returns -1, and not when the
// explosion starts. The same call leaves the board with a banner of 60 frames.
TEST_P(LifeLost, OnTheLastExplosionFrame) {
    const LifeCase &c = GetParam();
    level.setLevelNr(c.levelNr);
    board.setLevel(&level);
    board.lives = c.lives;
    board.destroyedBlocks = c.destroyed;
    board.ball->makeExplode();
    for (int f = 1; f <= 35; f++) {
        board.paint();
        ASSERT_EQ(board.lives, c.lives) << "frame " << f;
    }
    board.paint();
    EXPECT_EQ(level.getLevelNr(), c.wantLevel);
    EXPECT_EQ(board.lives, c.wantLives);
    EXPECT_EQ(board.destroyedBlocks, c.wantDestroyed);
    EXPECT_EQ(board.showLevelFinish, 60);
    EXPECT_FALSE(board.ball->isExplosion());
}

// With lives to spare, the level restarts and the count of 7 is kept. Otherwise play continues
// five levels back, but not below level 0, with the count at 0: 7 gives 2, 9 gives 4 and 3 gives
// 0. The cases from level 5 up continue with 5 lives, the one on level 3 with 15.
INSTANTIATE_TEST_SUITE_P(
    Board, LifeLost,
    testing::Values(LifeCase{"LivesLeftRestartsTheLevel", 100, 2, 7, 100, 1, 7},
                    LifeCase{"LastLifeOnLevel3ContinuesOnLevel0", 3, 1, 7, 0, 15, 0},
                    LifeCase{"LastLifeOnLevel5ContinuesOnLevel0", 5, 1, 7, 0, 5, 0},
                    LifeCase{"LastLifeOnLevel7ContinuesOnLevel2", 7, 1, 7, 2, 5, 0},
                    LifeCase{"NoLivesAtAllContinues", 9, 0, 7, 4, 5, 0}),
    [](const testing::TestParamInfo<LifeCase> &i) { return std::string(i.param.name); });

// Leaves one destroyed and one pushed block behind, then loses a life. The movable block was put
// in the grid by hand and is not in the level file, so a proper restart removes it, wherever its
// slide had got to.
TEST_F(BoardTest, RestartRestoresTheGridAndDropsTheAnimations) {
    board.crashBlockAt(19 * 16, 15 * 16, Board::BALL_DOWN);
    level.setBlock(10, 10, 21);
    board.crashBlockAt(10 * 16, 10 * 16, Board::BALL_RIGHT);
    ASSERT_EQ(level.getBlock(19, 15), 0);
    placeBall(100, 100, 1);
    board.ball->makeExplode();
    // Calls paint alone, not playFrame: with the corner block gone no destroyable block is left,
    // and checkLevelFinish would take the level as finished before the life is lost.
    for (int f = 0; f < 36; f++)
        board.paint();
    EXPECT_EQ(board.lives, 14);
    EXPECT_EQ(board.destroyedBlocks, 1) << "a restart keeps the running count";
    EXPECT_EQ(level.getBlock(19, 15), 1);
    EXPECT_EQ(board.movingblocks, nullptr);
    EXPECT_EQ(board.destroyedblocks, nullptr);
    int x, y;
    ballAt(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    // The banner takes 60 frames and a slide 22, together 82, so after 100 frames a slide that had
    // survived the restart would have landed in cell (11, 10).
    for (int f = 0; f < 100; f++)
        playFrame(0);
    EXPECT_EQ(level.getBlock(11, 10), 0) << "the slide left no trace";
    EXPECT_EQ(level.getBlock(10, 10), 0);
}

} // namespace
