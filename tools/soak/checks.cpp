/*
 * Copies the board's play state after a frame and judges it against two references: the highest
 * level and most lives seen so far in the run, and the level as its file gives it, loaded once per
 * level number. The checks run in a fixed order and stop at the first failure, so the message
 * describes one broken rule with its values. startRun has to come before a run's first frame,
 * because it resets the highs and drops the remembered levels.
 */
#include "checks.h"

#include "audio/audio.h"
#include "base/format.h"
#include "game/blockcode.h"
#include "game/levelformat.h"
#include "game/playrules.h"

#include <cstdio>

namespace soak {

namespace {

using namespace blockcode;
using levelformat::kCellUnits;
using namespace playrules;

// A frame destroys at most two blocks (the sideways probe's and the upright one's), each
// shrinking for 9 frames; it starts at most four effects (two blocks met, the zip, the
// applause of the next level).
constexpr int kMostDestroyedInAFrame = 2;
constexpr int kShrinkFrames = 9;
constexpr int kMostEffectsInAFrame = 4;

using base::format;

// Takes the length of the whole list as one frame's effects, so an entry left over from an earlier
// frame would count too.
int queuedEffects() {
    int n = 0;
    for (const play_t *p = played_effects; p; p = p->next)
        n++;
    return n;
}

} // namespace

void Checks::startRun(int start) {
    // Fuzzed levels of different runs can share a number, so a level kept from the last run could
    // be the wrong reference. The tallies in seen_ are not reset and add up over runs.
    originals_.clear();
    mostLives_ = kNewGameLives;
    highestLevel_ = start;
    exploding_ = finishing_ = paused_ = false;
}

// Loads a level on first use. The reference returned stays valid while other levels are added,
// since a map does not move its elements, but not past startRun.
const Checks::Original &Checks::original(int nr) {
    auto found = originals_.find(nr);
    if (found != originals_.end())
        return found->second;
    // Read the way the game reads it: the file does not change during a run.
    Level level;
    level.setLevelNr(nr);
    Original &o = originals_[nr];
    o.width = level.getWidth();
    o.height = level.getHeight();
    o.cells.assign(level.getCells(), level.getCells() + o.width * o.height);
    for (uint8_t c : o.cells)
        o.count[c]++;
    return o;
}

bool Checks::afterFrame(const Board &board, std::string &what) {
    board.savePlay(state_);
    const bool exploding = state_.ball.isExplosion() != 0, finishing = state_.loadNext != 0,
               paused = state_.pause != 0;
    // Counts only the frame on which a condition begins: an explosion that lasts 30 frames adds
    // one, because exploding_ is already true from the second frame on.
    seen_.explosions += exploding && !exploding_;
    seen_.finishes += finishing && !finishing_;
    seen_.menus += paused && !paused_;
    exploding_ = exploding;
    finishing_ = finishing;
    paused_ = paused;

    // The order matters: the level number is known to be in range before original() reads a file
    // for it, and checkGrid has matched the grid's size to the file's before checkAnimations looks
    // up cells by the file's size.
    if (!checkCounters(what) || !checkBall(what))
        return false;
    const Original &o = original(state_.level.getLevelNr());
    if (!checkGrid(o, what) || !checkAnimations(o, what))
        return false;
    const int effects = queuedEffects();
    if (effects > kMostEffectsInAFrame) {
        what = format("sound effects: %d started in a frame, at most %d", effects,
                      kMostEffectsInAFrame);
        return false;
    }
    return true;
}

bool Checks::checkCounters(std::string &what) {
    const Board::PlayState &s = state_;
    const int level = s.level.getLevelNr();
    // A level comes after the one before, or is one played or saved already in this game.
    if (level < 0 || level > highestLevel_ + 1) {
        what = format("level number: %d, highest before %d", level, highestLevel_);
        return false;
    }
    highestLevel_ = level > highestLevel_ ? level : highestLevel_;
    // Lives go up one at a time, or back to a new game's or a loaded game's.
    if (s.lives < 1 || s.lives > mostLives_ + 1) {
        what = format("lives: %d, most before %d", s.lives, mostLives_);
        return false;
    }
    mostLives_ = s.lives > mostLives_ ? s.lives : mostLives_;
    if (s.destroyedBlocks < 0 || s.destroyedBlocks > kExtraLifeEvery) {
        what = format("destroyed blocks: %d, not 0 to %d", s.destroyedBlocks, kExtraLifeEvery);
        return false;
    }
    if (s.showLevelFinish < 0 || s.showLevelFinish > kBannerAfterLevel) {
        what = format("banner frames: %d, not 0 to %d", s.showLevelFinish, kBannerAfterLevel);
        return false;
    }
    if ((s.pause != 0 && s.pause != -1) || s.showMenu < shownmenu::kMain ||
        s.showMenu > shownmenu::kSave) {
        what = format("menu: pause %d, menu shown %d", s.pause, s.showMenu);
        return false;
    }
    return true;
}

bool Checks::checkBall(std::string &what) {
    const Level &l = state_.level;
    int x, y;
    state_.ball.getPosition(&x, &y);
    // The position is the ball's top-left corner, so the last one allowed leaves room for the
    // whole ball: at lastX its right side lies exactly on the field's edge.
    const int lastX = l.getWidth() * kCellUnits - kBallSize;
    const int lastY = l.getHeight() * kCellUnits - kBallSize;
    if (x < 0 || x > lastX || y < 0 || y > lastY) {
        what = format("ball outside the field: at %d,%d, the field lets it be at 0..%d,0..%d "
                      "(level %d)",
                      x, y, lastX, lastY, l.getLevelNr());
        return false;
    }
    const int colour = state_.ball.getColor(), dir = state_.ball.getYDir();
    if (colour < 0 || colour >= kColours) {
        what = format("ball colour: %d (level %d)", colour, l.getLevelNr());
        return false;
    }
    if (dir < -1 || dir > 1) {
        what = format("ball direction: %d (level %d)", dir, l.getLevelNr());
        return false;
    }
    return true;
}

bool Checks::checkGrid(const Original &o, std::string &what) {
    const Level &l = state_.level;
    // Has to come first, since the loop below walks both cell arrays with the file's size.
    if (l.getWidth() != o.width || l.getHeight() != o.height) {
        what = format("grid size: %d x %d, its file gives %d x %d (level %d)", l.getWidth(),
                      l.getHeight(), o.width, o.height, l.getLevelNr());
        return false;
    }
    // Cells are emptied (a block destroyed or pushed away) or take a pushed block; nothing
    // else changes them, and no block is made twice.
    int count[256] = {};
    const uint8_t *cells = l.getCells();
    for (int i = 0; i < o.width * o.height; i++) {
        const int c = cells[i];
        count[c]++;
        // A changed cell may hold a movable code only if the file has that code somewhere. Where
        // it came from is not checked here; the counts below catch a block that was doubled.
        if (c != o.cells[i] && c != kEmpty && !(isMovable(c) && o.count[c] > 0)) {
            what = format("cell %d,%d holds %d, its file gives %d (level %d)", i / o.height,
                          i % o.height, c, o.cells[i], l.getLevelNr());
            return false;
        }
    }
    // A sliding block is in neither its old cell nor its new one, so it is added from the list. If
    // the file has two of a code, two in the grid and one sliding make three and fail. The range
    // test keeps the index inside count; checkAnimations judges the code itself.
    for (const blockmove &m : state_.moving)
        if (m.blocknr >= 0 && m.blocknr < 256)
            count[m.blocknr]++;
    // Counts may fall, as blocks are destroyed, but not rise. Code 0 is left out.
    for (int c = 1; c < 256; c++)
        if (count[c] > o.count[c]) {
            what = format("%d blocks of code %d in the grid and sliding, its file has %d (level "
                          "%d)",
                          count[c], c, o.count[c], l.getLevelNr());
            return false;
        }
    return true;
}

bool Checks::checkAnimations(const Original &o, std::string &what) {
    const Level &l = state_.level;
    const int cells = o.width * o.height;
    if ((int)state_.moving.size() > cells) {
        what =
            format("sliding blocks: %d, the grid has %d cells", (int)state_.moving.size(), cells);
        return false;
    }
    const int maxX = (o.width - 1) * screen_tile_width, maxY = (o.height - 1) * screen_tile_height;
    for (size_t i = 0; i < state_.moving.size(); i++) {
        const blockmove &m = state_.moving[i];
        bool bad = !isMovable(m.blocknr) || m.xp < 0 || m.yp < 0 || m.xp >= o.width ||
                   m.yp >= o.height || m.cur_x < 0 || m.cur_y < 0 || m.cur_x > maxX ||
                   m.cur_y > maxY;
        // This reason is also the one reported for a code that is not movable.
        const char *why = "outside the grid";
        // Looked up only once the target is known to lie in the grid. The cell must stay empty
        // until the block lands.
        if (!bad && l.getBlock(m.xp, m.yp) != kEmpty) {
            bad = true;
            why = "its cell is taken before it lands";
        }
        for (size_t j = 0; j < i && !bad; j++)
            if (state_.moving[j].xp == m.xp && state_.moving[j].yp == m.yp) {
                bad = true;
                why = "another block slides into its cell";
            }
        if (bad) {
            what = format("sliding block %d to cell %d,%d at %d,%d: %s (level %d)", m.blocknr, m.xp,
                          m.yp, m.cur_x, m.cur_y, why, l.getLevelNr());
            return false;
        }
    }
    // Two blocks a frame for 9 frames make at most 18 shrinking at once, each at a frame from 0 to
    // 8.
    const int mostShrinking = kMostDestroyedInAFrame * kShrinkFrames;
    if ((int)state_.destroyed.size() > mostShrinking) {
        what =
            format("shrinking blocks: %d, at most %d", (int)state_.destroyed.size(), mostShrinking);
        return false;
    }
    for (const blockdestroy &d : state_.destroyed)
        if (!isDestroyable(d.blocknr) || d.x < 0 || d.y < 0 || d.x >= o.width || d.y >= o.height ||
            d.state < 0 || d.state >= kShrinkFrames) {
            what = format("shrinking block %d in cell %d,%d at frame %d (level %d)", d.blocknr, d.x,
                          d.y, d.state, l.getLevelNr());
            return false;
        }
    return true;
}

} // namespace soak
