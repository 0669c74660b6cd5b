// The rules of play: collisions and block codes, the block animations, finishing levels and
// losing lives.
#include "audio/audio.h"
#include "base/list.h"
#include "blockcode.h"
#include "board.h"
#include "levelformat.h"
#include "menu.h"
#include "playrules.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

using namespace blockcode;
using levelformat::kCellUnits;
using namespace playrules;

// One step towards the target.
int stepTowards(int cur, int end) {
    // Moves by at most one unit, so a slide lands exactly on its target and never passes it.
    return cur < end ? cur + 1 : cur > end ? cur - 1 : cur;
}

// The cell under a point in level units; false when it lies outside the grid. The division
// truncates toward zero, so points up to 15 units before the first column or row still lie in
// it.
bool cellAt(const Level *level, int x, int y, int *cx, int *cy) {
    *cx = x / kCellUnits;
    *cy = y / kCellUnits;
    return *cx >= 0 && *cy >= 0 && *cx < level->getWidth() && *cy < level->getHeight();
}

} // namespace

int Board::getBlockAt(int x, int y) {
    int cx, cy;
    if (!cellAt(level, x, y, &cx, &cy))
        return kEmpty;
    return level->getBlock(cx, cy);
}

// Returns 1 when the ball should bounce and 0 when it goes on; moveBall turns the answer into a
// redirect. A point outside the grid gives 0.
int Board::crashBlockAt(int x, int y, ball_direction direction) {
    int cx, cy;
    if (!cellAt(level, x, y, &cx, &cy))
        return 0;
    int c = level->getBlock(cx, cy);
    int colour = ball->getColor();

    // Ball colours count from 0 and destroyable codes from 1, so a ball of colour 2 destroys block
    // 3.
    if (c == colour + 1 && isDestroyable(c)) {
        blocksDestroyedInPlay++;
        if (!silent)
            playBlockdestroy();
        // The cell is emptied at once, so the shrinking block drawn from the list can no longer be
        // hit.
        level->setBlock(cx, cy, kEmpty);
        destroyedBlocks++;
        if (destroyedBlocks > kExtraLifeEvery) {
            destroyedBlocks = 0;
            lives++;
        }
        appendTail(destroyedblocks, new blockdestroy{c, cx, cy, 0, nullptr});
        return 1;
    }
    // No bounce here: the ball explodes, and moveBall skips the probes while an explosion runs.
    if (c == kDeadly) {
        ball->makeExplode(!silent);
        return 0;
    }
    // The block stays in the grid; only the ball changes, to the colour given by the block's
    // offset from kColourBlockFirst.
    if (isColourBlock(c)) {
        if (!silent)
            playColorChange();
        ball->setColor(c - kColourBlockFirst);
        return 1;
    }
    if (isMovable(c)) {
        if (c - kMovableFirst != colour)
            return 1;
        int tx = cx, ty = cy;
        // The direction is the ball's travel, so the target is the neighbouring cell on the
        // block's far side.
        switch (direction) {
        case BALL_LEFT:
            tx--;
            break;
        case BALL_RIGHT:
            tx++;
            break;
        case BALL_UP:
            ty--;
            break;
        case BALL_DOWN:
            ty++;
            break;
        default:
            std::printf("Error unknown ball state.\n");
            return 1;
        }
        if (tx < 0 || ty < 0 || tx >= level->getWidth() || ty >= level->getHeight())
            return 1;
        if (level->getBlock(tx, ty) != kEmpty) {
            if (!silent)
                playBalldrop();
            return 1;
        }
        blocksPushedInPlay++;
        if (!silent)
            playBlockmove();
        // While it slides the block is in neither cell of the grid; paintBlockMove writes it into
        // the target cell when it lands.
        level->setBlock(cx, cy, kEmpty);
        const PlayScreen screen = playScreen();
        // Positions are in screen units: with 22 x 22 cells, a push right from cell (3, 2) runs
        // from (66, 44) to (88, 44), which takes 22 frames.
        appendTail(movingblocks,
                   new blockmove{c, cx * screen.cellWidth, cy * screen.cellHeight,
                                 tx * screen.cellWidth, ty * screen.cellHeight, tx, ty, nullptr});
        return 1;
    }
    if (c > kSilentWall && !silent)
        playBalldrop();
    return 1;
}

// While showLevelFinish is set nothing moves and the pad is not read here. While paused the open
// menu gets the frame instead, and moveBall leaves old_pad untouched.
void Board::checkCollisions() {
    if (showLevelFinish)
        return;
    if (pause) {
        switch (showMenu) {
        case shownmenu::kMain:
            mainMenuSelect();
            break;
        case shownmenu::kLoad:
            loadMenuSelect();
            break;
        case shownmenu::kSave:
            saveMenuSelect();
            break;
        // A menu number that is not known ends the pause, so play cannot get stuck in it.
        default:
            pause = 0;
            break;
        }
        return;
    }

    moveBall(readPad(padnr));
}

void Board::moveBall(int w) {
    // Keeps only the buttons that are down now and were not last frame: 3 held now with 1 held
    // before gives 2. A held START therefore opens the menu once.
    int pressed = w & ~old_pad;
    old_pad = w;
    if ((pressed & BUTTON_START) && !ball->isExplosion() && !ball->isZip()) {
        showMenu = shownmenu::kMain;
        // The pause takes hold at the next checkCollisions; the ball still makes this frame's
        // move.
        pause = -1;
        if (mainmenu)
            mainmenu->setOldPadData(w);
    }

    int steer = 0;
    if (w & BUTTON_LEFT)
        steer--;
    if (w & BUTTON_RIGHT)
        steer++;

    const PlayScreen screen = playScreen();
    int maxx = level->getWidth() * kCellUnits;
    // The screen's width in level units, multiplied before dividing to lose less: 440 units at 22
    // a cell give 320. The smaller of grid and screen bounds the ball.
    int screenx = screen.width * kCellUnits / screen.cellWidth;
    if (screenx < maxx)
        maxx = screenx;
    int maxy = level->getHeight() * kCellUnits;
    int screeny = screen.height * kCellUnits / screen.cellHeight;
    if (screeny < maxy)
        maxy = screeny;
    ball->move(steer, maxx, maxy);

    // Tested after the move, so an exploding or zipping ball still gets its step but touches no
    // blocks.
    if (ball->isExplosion() || ball->isZip())
        return;

    int x, y, dx, dy;
    ball->getPosition(&x, &y);
    ball->getDifference(&dx, &dy);

    // A positive dx means the ball went left, so its left edge leads; a positive dy likewise means
    // up. Without sideways motion there is no leading side to probe.
    if (dx != 0) {
        ball_direction dir = dx > 0 ? BALL_LEFT : BALL_RIGHT;
        // Column A at half height first, then column B (a unit behind A) at a quarter and three
        // quarters of the height.
        int a = dx > 0 ? x : x + kBallSize;
        int b = dx > 0 ? x + 1 : x + kBallLast;
        if (getBlockAt(a, y + kBallSize / 2) != 0) {
            if (crashBlockAt(a, y + kBallSize / 2, dir))
                ball->redirectX(dx);
        } else {
            // Reached only when the middle is free, to catch blocks that overlap just the upper or
            // lower part of the side. The first hit ends the search, so one frame strikes at most
            // one block sideways.
            for (int py : {y + kBallSize / 4, y + kBallSize - kBallSize / 4}) {
                if (getBlockAt(b, py) != 0) {
                    if (crashBlockAt(b, py, dir))
                        ball->redirectX(dx);
                    break;
                }
            }
        }
    }

    ball_direction dir = dy > 0 ? BALL_UP : BALL_DOWN;
    int r = dy > 0 ? y : y + kBallSize;
    // The centre comes first, so a ball lying across two blocks strikes the one under its middle.
    // The probes use the position read before any sideways redirect, and one frame can bounce both
    // ways.
    const int probes[3] = {x + kBallSize / 2, x + kBallLast, x + 1};
    for (int px : probes) {
        if (getBlockAt(px, r) != 0) {
            if (crashBlockAt(px, r, dir))
                ball->redirectY();
            break;
        }
    }
}

// ---------------------------------------------------------------- block animations

void Board::paintBlockMove(bool draw) {
    // The steps and the landing happen with or without drawing, because they change the grid: a
    // board that draws nothing must play the same.
    stepAndUnlink(
        movingblocks,
        [&](blockmove *m) {
            m->cur_x = stepTowards(m->cur_x, m->end_x);
            m->cur_y = stepTowards(m->cur_y, m->end_y);
            if (draw && blockTiles())
                put_image_textured(m->cur_x + soff_x, m->cur_y + soff_y, &blockTiles()[m->blocknr],
                                   5, screen_tile_width, screen_tile_height, 0);
            if (m->cur_x != m->end_x || m->cur_y != m->end_y)
                return false;
            level->setBlock(m->xp, m->yp, m->blocknr); // landed
            return true;
        },
        [](blockmove *m) { delete m; });
}

void Board::paintBlockDestroy(bool draw) {
    stepAndUnlink(
        destroyedblocks,
        [&](blockdestroy *d) {
            d->state++;
            if (d->state > kDestroyFrames)
                return true;
            // The block loses one unit on each side per frame: at state 3 a 22-wide tile is drawn
            // 16 wide, shifted by 3.
            if (draw && blockTiles())
                put_image_textured(d->x * screen_tile_width + d->state + soff_x,
                                   d->y * screen_tile_height + d->state + soff_y,
                                   &blockTiles()[d->blocknr], 5, screen_tile_width - 2 * d->state,
                                   screen_tile_height - 2 * d->state, 0);
            return false;
        },
        [](blockdestroy *d) { delete d; });
}

// Blocks still sliding are dropped without landing, so none of them is written into the grid of a
// level set afterwards.
void Board::deleteAllMovingBlocks() {
    while (movingblocks) {
        blockmove *next = movingblocks->next;
        delete movingblocks;
        movingblocks = next;
    }
}

void Board::deleteAllDestroyedBlocks() {
    while (destroyedblocks) {
        blockdestroy *next = destroyedblocks->next;
        delete destroyedblocks;
        destroyedblocks = next;
    }
}

// ---------------------------------------------------------------- progression and lives

void Board::startLevel(Level &into, int nr, const StartHow &how) {
    // An explosion under way stops its rumble (a silent board's ball never started one).
    if (ball->isExplosion() && !silent)
        rumblePad(padnr, 0);
    ball->startOver();
    if (how.file)
        into.loadFrom(nr, how.file->data(), how.file->size());
    else
        into.setLevelNr(nr);
    // The board keeps a pointer to the caller's level, which must outlive its use here.
    setLevel(&into);
    // The screen is copied, so the caller's need not stay alive; with none given, playScreen asks
    // for the video mode each time.
    playsOn = how.screen != nullptr;
    if (how.screen)
        ownScreen = *how.screen;
    showLevelFinish = how.banner == StartHow::Banner::kShown ? kBannerAtStart : 0;
    if (how.counters == StartHow::Counters::kNewGame) {
        lives = kNewGameLives;
        destroyedBlocks = 0;
    }
    loadNext = 0;
    pause = 0;
    showMenu = shownmenu::kMain;
    // Buttons recorded here as already down do not count as pressed in moveBall until they are let
    // go and pressed again.
    old_pad = how.held == StartHow::Held::kPadNow ? readPad(padnr) : 0;
}

// Puts the board on L as it stands, without reading a file: the animations of the previous grid go
// first, then the ball takes its start from the level's header.
void Board::setLevel(Level *l) {
    deleteAllMovingBlocks();
    deleteAllDestroyedBlocks();
    level = l;
    int x, y;
    level->getBallStartPosition(&x, &y);
    ball->setPosition(x, y);
    ball->setColor(level->getBallStartColor());
    ball->setDirection(level->getBallStartDirection());
}

// Returns -1 when no destroyable block is left, else 0. A level that could not be loaded is all
// zeros, which makes one empty cell, and so counts as finished.
int Board::isLevelFinished() const {
    // Every frame asks: one pass over the cells in the order they are stored, eight at a time
    // (a byte b of a word W is a destroyable block when 0 < b < 10, told for all eight at once:
    // the "has a byte between" test of the bit-twiddling hacks).
    static_assert(kDestroyableFirst == 1 && kDestroyableLast == 9, "destroyable is 0 < b < 10");
    // These repeat one byte eight times: 0x01, 0x7f and 0x80.
    constexpr uint64_t ones = ~uint64_t{0} / 255, lows = ones * 127, highs = ones * 128;
    const uint8_t *cells = level->getCells();
    const int n = level->getWidth() * level->getHeight();
    // The cell where a destroyable block was last seen mostly still holds it: look there first.
    if (lastDestroyable < n && isDestroyable(cells[lastDestroyable]))
        return 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, cells + i, 8);
        // For b = 5, 137 - 5 and 5 + 127 are both 132, with the top bit set: a hit. For b = 0 the
        // sum is 127, and for b = 10 the difference is 127: no hit. ~w rules out bytes from 128
        // up. No byte borrows from or carries into its neighbour.
        if ((ones * (127 + 10) - (w & lows)) & ~w & ((w & lows) + ones * (127 - 0)) & highs)
            break;
    }
    // Finds the exact cell in the word that stopped the scan, or checks the last cells when the
    // count is not a multiple of eight.
    for (; i < n; i++)
        if (isDestroyable(cells[i])) {
            lastDestroyable = i;
            return 0;
        }
    return -1;
}

void Board::checkLevelFinish() {
    if (!isLevelFinished())
        return;
    // The zip runs over many frames with the grid still finished; this keeps it from being started
    // again.
    if (ball->isZip())
        return;
    ball->makeZip(!silent);
    loadNext = -1;
}

void Board::loadNextLevel() {
    level->setLevelNr(level->getLevelNr() + 1);
    setLevel(level);
    // After the last level there is no file, the empty grid counts as finished, and the game
    // begins again at level 0.
    if (isLevelFinished())
        restartGame();
}

void Board::restartLevel() {
    showLevelFinish = kBannerAtStart;
    // Setting the same number reads the file again, which brings back the destroyed and pushed
    // blocks; lives stay as they are.
    level->setLevelNr(level->getLevelNr());
    setLevel(level);
}

void Board::restartGame() {
    lives = kNewGameLives;
    level->setLevelNr(0);
    setLevel(level);
    destroyedBlocks = 0;
}

void Board::useContinue() {
    int n = level->getLevelNr() - kContinueLevelsBack;
    // Too few levels to go back means a new game with its full lives; landing exactly on level 0
    // still gets kContinueLives.
    if (n < 0) {
        lives = kNewGameLives;
        level->setLevelNr(0);
    } else {
        lives = kContinueLives;
        level->setLevelNr(n);
    }
    setLevel(level);
    showLevelFinish = kBannerAtStart;
    destroyedBlocks = 0;
}
