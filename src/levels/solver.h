// Finds a way through a level by playing it with the game's own board, frame by frame, and
// measures how exact the way's presses must be.
#pragma once

#include "game/playrules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levels {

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

    double share() const { return trials ? (double)cleared / trials : 1.0; }
};

// Prepares the game's board for searching, once per process, after the kit has started (headless:
// the search draws nothing).
void prepareSolver();

// Searches level NR for a way to destroy every block without losing a life.
SolveResult solveLevel(int nr);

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

// The input script of a route: "1 Player" on the title, the banner, the route, and the frames
// until the next level's banner has passed.
// COMMENT, if any, is put first as it is (lines starting with "#").
std::string replayScript(const Route &route, const std::string &comment);

} // namespace levels
