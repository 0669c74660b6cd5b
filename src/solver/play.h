// What the solver's units share: the board a Solver plays on, with its level and the level's
// start, and the frames played on it.
#pragma once

#include "solver.h"

#include "game/board.h"
#include "game/level.h"
#include "wii/gamecubepad.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace solver {

using State = Board::PlayState;
using Motion = Board::Motion;

// The buttons a player steers with; the ball does the rest.
constexpr uint16_t kInputs[] = {0, BUTTON_LEFT, BUTTON_RIGHT};
// Frames the level is played on after a route when checking it: a shifted press may clear it
// a little later than the route did.
constexpr int kFramesAfterRoute = 300;
// Grid changes the search may try before it gives up, and ball states one walk between two
// grid changes may visit.
constexpr int kSearchBudget = 20000;
constexpr size_t kWalkBudget = 4000000;
// Ball states a player's recovery from a mistimed press may take, in the search's eyes: a
// few seconds of play around the ball.
constexpr size_t kRecoveryBudget = 200000;

// A Solver's own board, silent, and the level it plays: the level started once, as a new game
// starts it, on the screen the context gives.
struct Play {
    Play(Subject subject, const Context &context);

    Subject subject;
    Context context;
    Level level; // the board's: a state restored brings its grid
    Board board;
    State start; // the first frame after the level's banner
};

// What a frame did to the grid.
struct FrameEvents {
    bool destroyed = false;
    bool pushed = false;
};

// Plays a frame with INPUT held, and tells what it did by the board's counts (the board is
// silent: no sound is started for the frame, nor read to know it).
inline FrameEvents playFrame(Board &b, int input) {
    const long destroyed = b.blocksDestroyedInPlay, pushed = b.blocksPushedInPlay;
    b.playFrame(input);
    return FrameEvents{b.blocksDestroyedInPlay != destroyed, b.blocksPushedInPlay != pushed};
}

inline bool cleared(const State &s) {
    return s.ball.isZip() != 0;
}

// Memory a state takes in a queue or a list, its sliding and shrinking blocks counted.
inline size_t stateBytes(const State &s) {
    return sizeof(State) + s.moving.capacity() * sizeof(blockmove) +
           s.destroyed.capacity() * sizeof(blockdestroy);
}

// The memory a queue of states holds: its slots, and the blocks of its states' lists (most
// have none; a few bytes each is the average allowed for).
// Before N more are added: the vector may move to a buffer twice as large, the old one held
// until the move is done.
template <typename Entry> size_t queueBytes(const std::vector<Entry> &q, size_t n = 0) {
    const size_t slots = q.size() + n > q.capacity() ? q.capacity() * 3 : q.capacity();
    return slots * sizeof(Entry) + q.size() * 16;
}

// The same for the nodes of a walk's tree.
template <typename Node> size_t nodeBytes(const std::vector<Node> &v, size_t n) {
    return (v.size() + n > v.capacity() ? v.capacity() * 3 : v.capacity()) * sizeof(Node);
}

// The path to node ID of a walk's tree (each node its parent and the input into it), and then
// the input LAST.
template <typename Node> Route pathTo(const std::vector<Node> &nodes, int id, uint16_t last) {
    Route path{last};
    for (; nodes[(size_t)id].parent >= 0; id = nodes[(size_t)id].parent)
        path.push_back(nodes[(size_t)id].input);
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace solver
