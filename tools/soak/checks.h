// What every frame of a soak run keeps to, checked on the board's play state (Board::savePlay)
// after the frame: the ball wholly inside the field, the counters in their ranges, every cell
// a code its level could hold, the sliding and shrinking blocks few and in the grid, and few
// sound effects started.
#pragma once

#include "game/board.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace soak {

// How often a run got to the moments worth soaking.
struct Seen {
    long finishes = 0;   // levels finished (the zip to the next one began)
    long explosions = 0; // lives being lost
    long menus = 0;      // the in-game menu opened
};

class Checks {
  public:
    // A new game on level START: its levels are read afresh, the highs are a new game's.
    void startRun(int start);
    // Checks BOARD after a frame and the sound effects that frame started; false with the
    // broken invariant and its values in WHAT.
    bool afterFrame(const Board &board, std::string &what);
    const Seen &seen() const { return seen_; }

  private:
    // A level as its file gives it, before any play.
    struct Original {
        int width = 0, height = 0;
        std::vector<uint8_t> cells;
        int count[256] = {}; // cells of each code
    };
    const Original &original(int nr);
    bool checkCounters(std::string &what);
    bool checkBall(std::string &what);
    bool checkGrid(const Original &o, std::string &what);
    bool checkAnimations(const Original &o, std::string &what);

    std::map<int, Original> originals_;
    Board::PlayState state_;
    int mostLives_ = 0, highestLevel_ = 0;
    bool exploding_ = false, finishing_ = false, paused_ = false;
    Seen seen_;
};

} // namespace soak
