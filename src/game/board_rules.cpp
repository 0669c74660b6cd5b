// The rules of play: collisions and block codes, the block animations, finishing levels and
// losing lives.
#include "../audio/audio.h"
#include "../wii/gamecubegraphic.h"
#include "../wii/gamecubepad.h"
#include "board.h"
#include "menu.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Block codes.
const int blockEmpty = 0;
const int firstDestroyable = 1, lastDestroyable = 9;
const int blockDeadly = 10;
const int firstColour = 11, lastColour = 19;
const int firstMovable = 21, lastMovable = 29;
const int silentWall = 30; // walls above it sound when hit

const int extraLifeEvery = 120; // the 121st destroyed block gives a life
const int newGameLives = 15;
const int continueLives = 5;
const int continueLevelsBack = 5;
const int bannerAfterLevel = 120;
const int bannerAfterRestart = 60;

const int cellUnits = 16; // level units per cell

// One step towards the target.
int stepTowards(int cur, int end) {
    return cur < end ? cur + 1 : cur > end ? cur - 1 : cur;
}

template <typename Node> void appendTail(Node *&head, Node *node) {
    Node **tail = &head;
    while (*tail)
        tail = &(*tail)->next;
    *tail = node;
}

// The cell under a point in level units; false when it lies outside the grid. The division
// truncates toward zero, so points up to 15 units before the first column or row still lie in
// it.
bool cellAt(const Level *level, int x, int y, int *cx, int *cy) {
    *cx = x / cellUnits;
    *cy = y / cellUnits;
    return *cx >= 0 && *cy >= 0 && *cx < level->getWidth() && *cy < level->getHeight();
}

} // namespace

int Board::getBlockAt(int x, int y) {
    int cx, cy;
    if (!cellAt(level, x, y, &cx, &cy))
        return blockEmpty;
    return level->getBlock(cx, cy);
}

int Board::crashBlockAt(int x, int y, ball_direction direction) {
    int cx, cy;
    if (!cellAt(level, x, y, &cx, &cy))
        return 0;
    int c = level->getBlock(cx, cy);
    int colour = ball->getColor();

    if (c == colour + 1 && c >= firstDestroyable && c <= lastDestroyable) {
        playBlockdestroy();
        level->setBlock(cx, cy, blockEmpty);
        destroyedBlocks++;
        if (destroyedBlocks > extraLifeEvery) {
            destroyedBlocks = 0;
            lives++;
        }
        appendTail(destroyedblocks, new blockdestroy{c, cx, cy, 0, nullptr});
        return 1;
    }
    if (c == blockDeadly) {
        ball->makeExplode();
        return 0;
    }
    if (c >= firstColour && c <= lastColour) {
        playColorChange();
        ball->setColor(c - firstColour);
        return 1;
    }
    if (c >= firstMovable && c <= lastMovable) {
        if (c - firstMovable != colour)
            return 1;
        int tx = cx, ty = cy;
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
        if (level->getBlock(tx, ty) != blockEmpty) {
            playBalldrop();
            return 1;
        }
        playBlockmove();
        level->setBlock(cx, cy, blockEmpty);
        appendTail(movingblocks,
                   new blockmove{c, cx * screen_tile_width, cy * screen_tile_height,
                                 tx * screen_tile_width, ty * screen_tile_height, tx, ty, nullptr});
        return 1;
    }
    if (c > silentWall)
        playBalldrop();
    return 1;
}

void Board::checkCollisions() {
    if (showLevelFinish)
        return;
    if (pause) {
        switch (showMenu) {
        case 0:
            mainMenuSelect();
            break;
        case 1:
            loadMenuSelect();
            break;
        case 2:
            saveMenuSelect();
            break;
        default:
            pause = 0;
            break;
        }
        return;
    }

    int w = readPad(padnr);
    int pressed = w & ~old_pad;
    old_pad = w;
    if ((pressed & BUTTON_START) && !ball->isExplosion() && !ball->isZip()) {
        showMenu = 0;
        pause = -1;
        if (mainmenu)
            mainmenu->setOldPadData(w);
    }

    int steer = 0;
    if (w & BUTTON_LEFT)
        steer--;
    if (w & BUTTON_RIGHT)
        steer++;

    int maxx = level->getWidth() * cellUnits;
    int screenx = vmode->fbWidth * cellUnits / screen_tile_width;
    if (screenx < maxx)
        maxx = screenx;
    int maxy = level->getHeight() * cellUnits;
    int screeny = vmode->xfbHeight * cellUnits / screen_tile_height;
    if (screeny < maxy)
        maxy = screeny;
    ball->move(steer, maxx, maxy);

    if (ball->isExplosion() || ball->isZip())
        return;

    int x, y, dx, dy;
    ball->getPosition(&x, &y);
    ball->getDifference(&dx, &dy);

    if (dx != 0) {
        ball_direction dir = dx > 0 ? BALL_LEFT : BALL_RIGHT;
        int a = dx > 0 ? x : x + 8;
        int b = dx > 0 ? x + 1 : x + 7;
        if (getBlockAt(a, y + 4) != 0) {
            if (crashBlockAt(a, y + 4, dir))
                ball->redirectX(dx);
        } else {
            for (int py : {y + 2, y + 6}) {
                if (getBlockAt(b, py) != 0) {
                    if (crashBlockAt(b, py, dir))
                        ball->redirectX(dx);
                    break;
                }
            }
        }
    }

    ball_direction dir = dy > 0 ? BALL_UP : BALL_DOWN;
    int r = dy > 0 ? y : y + 8;
    const int probes[3] = {x + 4, x + 7, x + 1};
    for (int px : probes) {
        if (getBlockAt(px, r) != 0) {
            if (crashBlockAt(px, r, dir))
                ball->redirectY();
            break;
        }
    }
}

// ---------------------------------------------------------------- block animations

void Board::paintBlockMove() {
    blockmove *prev = nullptr;
    for (blockmove *m = movingblocks; m;) {
        m->cur_x = stepTowards(m->cur_x, m->end_x);
        m->cur_y = stepTowards(m->cur_y, m->end_y);
        if (blocks)
            put_image_textured(m->cur_x + soff_x, m->cur_y + soff_y, &blocks[m->blocknr], 5,
                               screen_tile_width, screen_tile_height, 0);
        if (m->cur_x == m->end_x && m->cur_y == m->end_y) {
            level->setBlock(m->xp, m->yp, m->blocknr);
            blockmove *next = m->next;
            if (prev)
                prev->next = next;
            else
                movingblocks = next;
            delete m;
            m = next;
        } else {
            prev = m;
            m = m->next;
        }
    }
}

void Board::paintBlockDestroy() {
    blockdestroy *prev = nullptr;
    for (blockdestroy *d = destroyedblocks; d;) {
        d->state++;
        if (d->state > 8) {
            blockdestroy *next = d->next;
            if (prev)
                prev->next = next;
            else
                destroyedblocks = next;
            delete d;
            d = next;
            continue;
        }
        if (blocks)
            put_image_textured(d->x * screen_tile_width + d->state + soff_x,
                               d->y * screen_tile_height + d->state + soff_y, &blocks[d->blocknr],
                               5, screen_tile_width - 2 * d->state,
                               screen_tile_height - 2 * d->state, 0);
        prev = d;
        d = d->next;
    }
}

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

int Board::isLevelFinished() const {
    for (int y = 0; y < level->getHeight(); y++)
        for (int x = 0; x < level->getWidth(); x++) {
            int c = level->getBlock(x, y);
            if (c >= firstDestroyable && c <= lastDestroyable)
                return 0;
        }
    return -1;
}

void Board::checkLevelFinish() {
    if (!isLevelFinished())
        return;
    if (ball->isZip())
        return;
    ball->makeZip();
    loadNext = -1;
}

void Board::loadNextLevel() {
    level->setLevelNr(level->getLevelNr() + 1);
    setLevel(level);
    if (isLevelFinished())
        restartGame();
}

void Board::restartLevel() {
    showLevelFinish = bannerAfterRestart;
    level->setLevelNr(level->getLevelNr());
    setLevel(level);
}

void Board::restartGame() {
    lives = newGameLives;
    level->setLevelNr(0);
    setLevel(level);
    destroyedBlocks = 0;
}

void Board::useContinue() {
    int n = level->getLevelNr() - continueLevelsBack;
    if (n < 0) {
        lives = newGameLives;
        level->setLevelNr(0);
    } else {
        lives = continueLives;
        level->setLevelNr(n);
    }
    setLevel(level);
    showLevelFinish = bannerAfterRestart;
    destroyedBlocks = 0;
}
