// The walks between grid changes: every change the ball can bring about from a state before the
// grid changes otherwise, found breadth first over the states of play.
#pragma once

#include "play.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace solver {

// Which grid change a frame made: the cells it changed and, for a push, where the block goes.
// The same block destroyed or pushed the same way gives the same signature whatever the ball
// does.
uint64_t changeSignature(const Level &before, const State &after, bool pushed);

// A moment where the grid changed: a block destroyed or pushed.
struct Change {
    State state; // right after the frame that changed it
    Route path;  // the frames there from the walk's start
    bool destroyed;
    uint64_t signature;
};

struct Walk {
    std::vector<Change> changes;
    bool cut = false; // stopped at its budget or by the limits
    long frames = 0;
};

// The memory a walk's changes hold.
size_t walkBytes(const Walk &w);

// Every grid change the ball can bring about from START on PLAY's board before the grid changes
// otherwise, by a breadth-first walk over the states of play with each of the inputs in every
// frame. Stops at the first destroyed block; a push is kept once, at its earliest frame. With a
// TARGET signature, looks for that change only and stops there.
//
// BUDGET counts the states with the buttons held before them, as if each pair were played on
// by itself; the pairs of one state play on alike, so only the first is. Played or not, the walk
// sees the same changes in the same order, and stops at the same step.
Walk walk(Play &play, const State &start, Limits &limits, uint64_t target = 0,
          size_t budget = kWalkBudget);

} // namespace solver
