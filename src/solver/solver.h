// Finds a way through a level by playing it with the game's own board, frame by frame, and
// measures how exact the way's presses must be. A Solver is handed the level as a value and the
// screen its board plays in; it owns its board, and shares no state with another Solver but the
// pictures Board::initialize loads once (see prepare).
#pragma once

#include "limits.h"

#include "game/playrules.h"
#include "game/playscreen.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace solver {

// The buttons held in each frame of play, from the first frame after the level's banner.
using Route = std::vector<uint16_t>;

// The frame of a replay (from the title) that is the route's first: two title frames, "1
// Player" chosen on the third, which also starts the level's banner.
constexpr int kFirstPlayFrame = 3 + playrules::kBannerAtStart;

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

// Loads what the game's boards share, once per process, after the kit has started (headless:
// the search draws nothing): the pictures and the controllers, as the game loads them. Safe to
// call from any thread, any number of times; it changes no video mode.
void prepare();

// The level a solver plays: level NR as the game finds it, or FILE (a level file: the editor's
// level in the making, one read from the command line) played as level NR, taken or refused as
// the game takes a file.
struct Subject {
    int nr = 0;
    std::optional<std::vector<uint8_t>> file;

    static Subject builtIn(int nr) { return Subject{nr, std::nullopt}; }
    static Subject ofFile(int nr, std::vector<uint8_t> file) {
        return Subject{nr, std::move(file)};
    }
};

// What a solver plays a level in besides the level: the screen its board plays in, which sets
// how long a pushed block slides. The NTSC one unless the game hands in its own (the editor in
// a game shown in another video mode judges the level as that game plays it).
struct Context {
    PlayScreen screen = PlayScreen::ntsc();
};

// The level as the game loads it: its grid, column by column as in the file, and the ball's start
// colour.
struct StartGrid {
    int width = 0, height = 0;
    int colour = 0;
    std::vector<uint8_t> cells;
    int at(int x, int y) const { return cells[(size_t)(x * height + y)]; }
};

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

struct Play; // the board, its level and the level's start (play.h)

// One level's solver: its own board, the level's start cached. Not for two threads at once;
// two Solvers on two threads do not meet.
class Solver {
  public:
    explicit Solver(Subject level, const Context &context = Context());
    ~Solver();
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;

    const Subject &subject() const;
    const Context &context() const;

    StartGrid startGrid();

    // Searches for a way to destroy every block without losing a life: greedily (the first block
    // the ball can reach is taken; pushes are tried with backtracking). Quick, but its failure
    // proves nothing: see explore. Stops within LIMITS (gaveUp).
    SolveResult solve();
    SolveResult solve(Limits &limits);

    // Plays every state the ball can reach without losing a life, breadth first over the whole
    // state (grid, ball, sliding and shrinking blocks), until the level is cleared or nothing new
    // is left. Slower than solve, but complete: when it ends without clearing and without being
    // stopped by LIMITS, the level cannot be cleared. SKULLS_AS_EMPTY plays the level with its
    // skulls taken out (to tell whether skulls are what stands in the way).
    Exploration explore(Limits &limits, bool skullsAsEmpty = false);

    // Whether ROUTE clears the level without losing a life, played from its first frame; more
    // frames with no button held may follow the route.
    bool routeClears(const Route &route);

    // Tries each press of ROUTE moved up to MAXSHIFT frames earlier and later, one at a time. A
    // moved press is forgiven when, without losing a life, the player still makes the route's
    // next grid change: with the rest of the route as it was, or moved along with the press, or
    // any way a short search finds from where the press ends. Where the system gives a second
    // thread, a second Solver of the same level takes half the trials.
    Forgiveness measureForgiveness(const Route &route, int maxShift = 3);
    // The same within LIMITS; stops early (complete false) when they run out.
    Forgiveness measureForgiveness(const Route &route, Limits &limits, int maxShift = 3);
    // The trials of measureForgiveness shared by judges that cannot share a thread's memory (a
    // page's two workers): those of part PART of PARTS, every PARTS-th trial from the PART-th.
    // One outcome per press and shift, in the route's order of presses and then shifts: 1
    // forgiven, 0 not, -1 not made (another part's, or LIMITS ran out first). Empty when there is
    // nothing to measure.
    std::vector<signed char> forgivenessTrials(const Route &route, Limits &limits, int part,
                                               int parts, int maxShift = 3);

  private:
    std::unique_ptr<Play> play_;
};

// The presses of a route, in order.
std::vector<Press> pressesOf(const Route &route);

// The forgiveness the outcomes of ROUTE's trials tell, the parts taken together; complete when
// every trial was made.
Forgiveness forgivenessOf(const Route &route, const std::vector<signed char> &outcomes,
                          int maxShift = 3);

// The input script of a route: "1 Player" on the title, the banner, the route, and the frames
// until the next level's banner has passed.
// COMMENT, if any, is put first as it is (lines starting with "#").
std::string replayScript(const Route &route, const std::string &comment);

} // namespace solver
