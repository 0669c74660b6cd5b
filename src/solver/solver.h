// Finds a way through a level by playing it with the game's own board, frame by frame, and
// measures how exact the way's presses must be.
#pragma once

#include "game/playrules.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace levels {

// The buttons held in each frame of play, from the first frame after the level's banner.
using Route = std::vector<uint16_t>;

// The frame of a replay (from the title) that is the route's first: two title frames, "1
// Player" chosen on the third, which also starts the level's banner.
constexpr int kFirstPlayFrame = 3 + playrules::kBannerAtStart;

// What a search may spend: time on the steady clock, memory for its growing structures, and a
// caller who hears how far it has got every so often and may stop it. One Limits is shared by
// every search made for one answer, so that they all count against the same budget.
class Limits {
  public:
    enum class Stop {
        kNone,
        kSeconds,   // the time ran out
        kBytes,     // the memory ran out
        kCancelled, // the caller said stop
        kSteps,     // a fixed budget of the search ran out (grid changes, or ball states a walk)
    };
    using Report = std::function<bool(long frames, double seconds)>;

    Limits(); // no limit but the search's own
    Limits(double seconds, size_t bytes, Report report = {});

    // Counts FRAMES more frames played while the search holds LIVE bytes in its growing
    // structures besides those held() (and may hold before it asks again: what a growing table
    // takes while it moves). False once the search must stop.
    bool spend(long frames, size_t live) {
        frames_ += frames;
        if (stop_ != Stop::kNone)
            return false;
        const size_t now = held_ + live;
        if (now + reserved_ > bytes_)
            return halt(Stop::kBytes); // stopped before it holds them
        peak_ = now > peak_ ? now : peak_;
        if (frames_ < nextCheck_)
            return true;
        return check();
    }
    // Memory a search keeps while it goes deeper (saved states, the sets of what was tried).
    void hold(size_t bytes) { held_ += bytes; }
    void release(size_t bytes) { held_ -= bytes < held_ ? bytes : held_; }
    size_t held() const { return held_; }
    // Memory set aside for a search beside this one (on another thread), which reports the most
    // it held with addPeak(): the peak is then at most the sum.
    void reserve(size_t bytes) { reserved_ = bytes; }
    void addPeak(size_t bytes) { peak_ += bytes; }
    // Records that a fixed budget of the search ran out: it goes on, but decides nothing.
    void cut() { cut_ = true; }
    bool wasCut() const { return cut_ || stop_ != Stop::kNone; }
    bool stopped() const { return stop_ != Stop::kNone; }
    Stop stop() const { return stop_ != Stop::kNone ? stop_ : cut_ ? Stop::kSteps : Stop::kNone; }
    long frames() const { return frames_; }
    double seconds() const;
    size_t bytes() const { return bytes_; }
    // The most bytes held at once, as far as the checks saw.
    size_t peakBytes() const { return peak_; }
    double secondsLeft() const;
    // Looks at the clock, the caller and WATCHED now; false once the search must stop.
    bool poll() { return stop_ == Stop::kNone && check(); }
    // Stops the search when *ABORT is set (by another thread's search).
    void watch(const std::atomic<bool> *abort) { abort_ = abort; }
    // Stops the search for WHY (another search that counts against these limits stopped).
    void stopFor(Stop why) {
        if (stop_ == Stop::kNone)
            stop_ = why;
    }

  private:
    bool check();
    bool halt(Stop why) {
        stop_ = why;
        return false;
    }

    std::chrono::steady_clock::time_point began_, deadline_, nextReport_;
    size_t bytes_;
    Report report_;
    const std::atomic<bool> *abort_ = nullptr;
    long frames_ = 0, nextCheck_ = 0;
    size_t held_ = 0, reserved_ = 0, peak_ = 0;
    bool cut_ = false;
    Stop stop_ = Stop::kNone;
};

struct SolveResult {
    bool cleared = false;
    bool gaveUp = false; // the search stopped at its budget
    Route route;         // when cleared: up to the frame that destroys the last block
    // When not cleared: the fewest destroyable blocks left, and the first of them.
    int fewestLeft = 0;
    int firstLeftX = -1, firstLeftY = -1;
    long framesPlayed = 0; // by the search
};

// A press: one button held over a run of frames.
struct Press {
    int start, length;
    uint16_t buttons;
};

struct Forgiveness {
    int presses = 0;
    int trials = 0;  // presses x the shifts tried
    int cleared = 0; // trials after which the route's changes can still all be made
    // Presses that only work on their frame: one frame early and one frame late both fail.
    int exactPresses = 0;
    std::vector<Press> exact; // those presses
    bool complete = true;     // false when the limits stopped the measurement

    double share() const { return trials ? (double)cleared / trials : 1.0; }
};

// Prepares the game's board for searching, once per process, after the kit has started (headless:
// the search draws nothing).
void prepareSolver();

// On this thread, every level the solver plays is FILE (a level file) instead of the level the
// game would load: the editor's level in the making. An empty FILE goes back to the game's.
void useLevelFile(const std::vector<uint8_t> &file);

// Level NR as the game loads it: its grid, column by column as in the file, and the ball's start
// colour.
struct StartGrid {
    int width = 0, height = 0;
    int colour = 0;
    std::vector<uint8_t> cells;
    int at(int x, int y) const { return cells[(size_t)(x * height + y)]; }
};
StartGrid startGrid(int nr);

// Searches level NR for a way to destroy every block without losing a life: greedily (the first
// block the ball can reach is taken; pushes are tried with backtracking). Quick, but its
// failure proves nothing: see exploreLevel. Stops within LIMITS (gaveUp).
SolveResult solveLevel(int nr);
SolveResult solveLevel(int nr, Limits &limits);

// What an exhaustive search of every state of play saw.
struct Exploration {
    bool complete = false; // every state reachable without losing a life was played
    bool cleared = false;  // a way to destroy every block without losing a life was found
    Route route;           // when cleared
    // Something the search saw in some reachable state: the cells whose block was destroyed
    // (column by column, as in the file), the ball colours held, a life lost, and every block
    // gone in the frame a life was lost.
    std::vector<bool> destroyed;
    unsigned coloursHeld = 0; // bit c: colour c
    bool lostLives = false;
    bool clearedLosingLife = false;
    int fewestLeft = 0; // the fewest destroyable blocks left in any reachable state
    long framesPlayed = 0;
};

// Plays every state of level NR the ball can reach without losing a life, breadth first over
// the whole state (grid, ball, sliding and shrinking blocks), until the level is cleared or
// nothing new is left. Slower than solveLevel, but complete: when it ends without clearing and
// without being stopped by LIMITS, the level cannot be cleared. SKULLS_AS_EMPTY plays the level
// with its skulls taken out (to tell whether skulls are what stands in the way).
Exploration exploreLevel(int nr, Limits &limits, bool skullsAsEmpty = false);

// Whether ROUTE clears level NR without losing a life, played from its first frame; more
// frames with no button held may follow the route.
bool routeClears(int nr, const Route &route);

// The presses of a route, in order.
std::vector<Press> pressesOf(const Route &route);

// Tries each press of ROUTE moved up to MAXSHIFT frames earlier and later, one at a time. A
// moved press is forgiven when, without losing a life, the player still makes the route's
// next grid change: with the rest of the route as it was, or moved along with the press, or
// any way a short search finds from where the press ends.
Forgiveness measureForgiveness(int nr, const Route &route, int maxShift = 3);
// The same within LIMITS; stops early (complete false) when they run out.
Forgiveness measureForgiveness(int nr, const Route &route, Limits &limits, int maxShift = 3);
// The trials of measureForgiveness shared by judges that cannot share a thread's memory (a
// page's two workers): those of part PART of PARTS, every PARTS-th trial from the PART-th. One
// outcome per press and shift, in the route's order of presses and then shifts: 1 forgiven, 0
// not, -1 not made (another part's, or LIMITS ran out first). Empty when there is nothing to
// measure.
std::vector<signed char> forgivenessTrials(int nr, const Route &route, Limits &limits, int part,
                                           int parts, int maxShift = 3);
// The forgiveness the outcomes of ROUTE's trials tell, the parts taken together; complete when
// every trial was made.
Forgiveness forgivenessOf(const Route &route, const std::vector<signed char> &outcomes,
                          int maxShift = 3);

// The input script of a route: "1 Player" on the title, the banner, the route, and the frames
// until the next level's banner has passed.
// COMMENT, if any, is put first as it is (lines starting with "#").
std::string replayScript(const Route &route, const std::string &comment);

} // namespace levels
