// Whether a level can be cleared, as the solver finds it: the line a player reads, and what it
// rests on. A "cannot" is always a proof; a search that runs out of time or memory says so.
#pragma once

#include "solver.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace solver {

enum class Outcome { kClearable, kNotClearable, kUndecided };

// What the search may spend before it says "not decided yet": seconds on the steady clock, and
// bytes of memory in its growing structures (the walks' queues and sets, the states kept while it
// backtracks). The forgiveness of a route found counts too; when it runs out, the route is given
// without it.
struct Budget {
    double seconds = 30.0;
    size_t bytes = size_t{512} << 20;
    // When given, the search stops, undecided, soon after it is set (it is looked at every few
    // thousand frames, not only when the progress is told).
    const std::atomic<bool> *cancel = nullptr;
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
    long statesSearched = 0; // frames the searches played
    // When it can be cleared: the route's presses and the share of them forgiven when moved up to
    // 3 frames (measureForgiveness), negative when the budget ran out before it was measured.
    int presses = 0;
    double forgiving = -1;
    // When not decided: what ran out.
    Limits::Stop stoppedBy = Limits::Stop::kNone;
    double seconds = 0;   // the time the verdict took
    size_t peakBytes = 0; // the most memory the searches' structures held at once, as estimated
    // When another judge measures half the forgiveness (ForgivenessHelp): this judge's outcomes
    // of the trials (forgivenessTrials) and what stopped them; the line waits for finishVerdict.
    std::vector<signed char> trials;
    Limits::Stop trialsStop = Limits::Stop::kNone;
};

// Where there are no threads, another judge may measure half the forgiveness of a route found (a
// page's second worker). HELP, when given, is called with the route, the seconds left of the
// budget and the bytes the other judge may take, before this judge measures its own half (part 0
// of 2 of forgivenessTrials, the other's part 1); a clearable verdict's line then stays empty
// until finishVerdict.
using ForgivenessHelp = std::function<void(const Route &route, double seconds, size_t bytes)>;

// Judges LEVEL, played on the screen CONTEXT gives (prepare first). PROGRESS, if given, is
// called about every 50 ms during the search; when it returns false the search stops, undecided.
//
// A level that cannot be cleared is proven so by playing every state the ball can reach
// (Solver::explore) or by the grid alone (a colour no colour block gives); the line names the
// first block in the way, by column and row counted from 0 at the top left as in the level
// sources. A level file the game refuses (fileProblem) cannot be cleared, and the line says why
// the game refuses it.
Verdict judgeLevel(const Subject &level, const Context &context = Context(),
                   const Budget &budget = Budget(),
                   const std::function<bool(const Progress &)> &progress = {},
                   const ForgivenessHelp &help = {});

// The line of verdict V, judged with ForgivenessHelp, once the other judge's outcomes OTHER of
// its part of the trials are in, with what stopped them.
void finishVerdict(Verdict &v, const std::vector<signed char> &other, Limits::Stop otherStop);

// The exit status of `quenora --check-level`: 0 can be cleared, 1 cannot, 3 not decided.
int exitStatus(Outcome outcome);

} // namespace solver
