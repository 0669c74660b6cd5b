// Whether a level can be cleared, as the solver finds it: the line a player reads, and what it
// rests on. A "cannot" is always a proof; a search that runs out of time or memory says so.
#pragma once

#include "solver.h"

#include <cstddef>
#include <functional>
#include <string>

namespace levels {

enum class Outcome { kClearable, kNotClearable, kUndecided };

// What the search may spend before it says "not decided yet".
struct Budget {
    double seconds = 30.0;
    size_t bytes = size_t{512} << 20;
};

// How far the search has got, for a progress display.
struct Progress {
    long statesSearched = 0;
    double seconds = 0;
};

struct Verdict {
    Outcome outcome = Outcome::kUndecided;
    // One line: "can be cleared: ...", "cannot be cleared: ..." or "not decided yet: ...".
    std::string line;
    Route route; // when it can be cleared: the route found, from the first frame after the banner
    long statesSearched = 0;
};

// Judges level NR as the game loads it (prepareSolver first). PROGRESS, if given, is called now
// and then during the search; when it returns false the search stops, undecided.
Verdict judgeLevel(int nr, const Budget &budget = Budget(),
                   const std::function<bool(const Progress &)> &progress = {});

// The exit status of `quenora --check-level`: 0 can be cleared, 1 cannot, 3 not decided.
int exitStatus(Outcome outcome);

} // namespace levels
