/*
 * Judges a level in stages ordered from cheap to costly, and the first stage that settles the
 * matter ends the work: the game's refusal of a file, the grid alone, the greedy search, then the
 * exhaustive one. The two searches and the measuring of a route draw on one Limits, so time spent
 * early is gone later. A route found becomes a finished line at once, or, when another judge
 * helps, a half-measured verdict that finishVerdict completes.
 */
#include "verdict.h"

#include "base/format.h"
#include "game/blockcode.h"
#include "levels/levelfile.h"

#include <algorithm>
#include <cstdio>

namespace solver {

namespace {

using base::format;

// clang-format off
const char *const kColourNames[blockcode::kColours] = {
    "red", "dark blue", "pink", "green", "orange", "purple", "yellow", "cyan", "light blue",
};
// clang-format on

const char *whatRanOut(Limits::Stop stop) {
    switch (stop) {
    case Limits::Stop::kSeconds:
        return "the time ran out";
    case Limits::Stop::kBytes:
        return "the memory ran out";
    case Limits::Stop::kCancelled:
        return "stopped";
    case Limits::Stop::kSteps:
    case Limits::Stop::kNone:
        break;
    }
    // Shared by kSteps and kNone, so the callers' %s is handed a string whatever the stop.
    return "the search's step budget ran out";
}

// The first destroyable block, in reading order, that PICK chooses.
template <typename Pick> bool firstBlock(const StartGrid &g, Pick pick, int &bx, int &by) {
    // Rows are the outer loop although the cells are stored by column: blocks at column 5, row 1
    // and column 0, row 2 give the first of them.
    for (int y = 0; y < g.height; y++)
        for (int x = 0; x < g.width; x++)
            if (blockcode::isDestroyable(g.at(x, y)) && pick(x, y)) {
                bx = x;
                by = y;
                return true;
            }
    // BX and BY are left unset here; callers may read them only after true.
    return false;
}

// BLOCK must be destroyable, as firstBlock ensures: the result indexes kColourNames and serves as
// a shift count.
int colourOf(int block) {
    return block - blockcode::kDestroyableFirst;
}

// The answers the grid gives by itself: no block to destroy, or a block of a colour the ball can
// never have (not its start colour, and no colour block gives it).
bool judgeByGrid(const StartGrid &g, Verdict &v) {
    int x, y;
    if (!firstBlock(
            g, [](int, int) { return true; }, x, y)) {
        v.outcome = Outcome::kNotClearable;
        v.line = "cannot be cleared: it has no destroyable block (the game takes such a level for "
                 "the end of the levels and starts again at level 0)";
        return true;
    }
    // Bit c stands for colour c. A start colour of 2 and a colour block of colour 4 give 4 + 16 =
    // 20; for a block of colour 3, 20 >> 3 is 2, whose low bit is 0, so that colour is missing.
    // Whether the ball can reach the colour block is not asked, so only a missing colour proves
    // anything.
    unsigned given = 1u << g.colour;
    for (uint8_t c : g.cells)
        if (blockcode::isColourBlock(c))
            given |= 1u << (c - blockcode::kColourBlockFirst);
    auto missing = [&](int bx, int by) { return !(given >> colourOf(g.at(bx, by)) & 1); };
    if (firstBlock(g, missing, x, y)) {
        v.outcome = Outcome::kNotClearable;
        v.line = format("cannot be cleared: no ball of %s can be had for the block at column %d, "
                        "row %d (no colour block gives it)",
                        kColourNames[colourOf(g.at(x, y))], x, y);
        return true;
    }
    // V is untouched, and the searches must decide.
    return false;
}

// The line of V, whose route clears the level, with its forgiveness F, measured until STOP.
void sayClearable(const Forgiveness &f, Limits::Stop stop, Verdict &v) {
    v.presses = (int)pressesOf(v.route).size();
    // Counts 60 frames to the second: 150 frames read as 2.5 s.
    const std::string length =
        format("a route of %.1f s (%zu frames) with %d %s", v.route.size() / 60.0, v.route.size(),
               v.presses, v.presses == 1 ? "press" : "presses");
    if (f.complete) {
        // A route without trials has a share of 1, so it reads as 100% forgiving. In the other
        // branch v.forgiving keeps its negative default.
        v.forgiving = f.share();
        v.line = format("can be cleared: %s, %.0f%% forgiving", length.c_str(), 100 * f.share());
    } else {
        v.line = format("can be cleared: %s (how forgiving it is was not measured: %s)",
                        length.c_str(), whatRanOut(stop));
    }
}

void clearable(Solver &solver, const Route &route, Limits &limits, Verdict &v,
               const ForgivenessHelp &help) {
    // The route must be in V before sayClearable, which reads it from there.
    v.outcome = Outcome::kClearable;
    v.route = route;
    if (help) {
        // Half the trials are the other judge's, with half the memory left.
        const size_t share = (limits.bytes() - std::min(limits.bytes(), limits.held())) / 2;
        // The min in the share keeps the unsigned subtraction from wrapping when more is held than
        // allowed; the share is then 0. With 512 MB allowed and 112 held, each judge gets 200.
        help(route, limits.secondsLeft(), share);
        limits.reserve(share);
        v.trials = solver.forgivenessTrials(route, limits, 0, 2);
        limits.reserve(0);
        v.trialsStop = limits.stopped() ? limits.stop() : Limits::Stop::kNone;
        v.presses = (int)pressesOf(route).size();
        return;
    }
    const Forgiveness f = solver.measureForgiveness(route, limits);
    sayClearable(f, limits.stop(), v);
}

// Why the level cannot be cleared, from an exploration that played every reachable state.
std::string whyNot(Solver &solver, const StartGrid &g, const Exploration &e, Limits &limits) {
    // Expects an exploration that is complete and found no route. The reasons go from the most
    // specific to the most general, so their order decides what the player reads.
    if (e.clearedLosingLife)
        return "cannot be cleared: every route loses a life (the last block only goes in the "
               "frame the ball explodes)";
    if (e.lostLives) {
        // Skulls were hit on the way: are they what stands in it?
        const Exploration without = solver.explore(limits, true);
        // This second exploration spends the same limits. If they cut it short, only the skull
        // reason is lost: that the level cannot be cleared is already proven.
        if (without.cleared)
            return "cannot be cleared: every route loses a life (each way on passes a skull)";
    }
    int x, y;
    auto neverDestroyed = [&](int bx, int by) {
        return !e.destroyed[(size_t)(bx * g.height + by)];
    };
    if (firstBlock(g, neverDestroyed, x, y)) {
        const int colour = colourOf(g.at(x, y));
        // judgeByGrid has passed, so the grid does hold this colour, yet the ball never had it in
        // any reachable state.
        if (!(e.coloursHeld >> colour & 1))
            return format("cannot be cleared: no ball of %s can be had for the block at column %d, "
                          "row %d",
                          kColourNames[colour], x, y);
        return format("cannot be cleared: the block at column %d, row %d can never be reached", x,
                      y);
    }
    // Each block goes in some state, but no single run removes them all.
    return format("cannot be cleared: no order of play destroys every block; at best %d stay",
                  e.fewestLeft);
}

Verdict judge(Solver &solver, Limits &limits, const ForgivenessHelp &help) {
    Verdict v;
    const StartGrid g = solver.startGrid();
    if (judgeByGrid(g, v))
        return v;

    // The greedy search finds most ways quickly; when it finds none, that proves nothing.
    const SolveResult r = solver.solve(limits);
    if (r.cleared) {
        clearable(solver, r.route, limits, v, help);
        return v;
    }
    // With the limits spent, an exploration could prove nothing, so the verdict goes straight to
    // undecided.
    if (!limits.stopped()) {
        const Exploration e = solver.explore(limits);
        if (e.cleared) {
            clearable(solver, e.route, limits, v, help);
            return v;
        }
        // An exploration cut short has not seen every state, so its failure is no proof.
        if (e.complete) {
            v.outcome = Outcome::kNotClearable;
            v.line = whyNot(solver, g, e, limits);
            return v;
        }
    }
    v.outcome = Outcome::kUndecided;
    v.stoppedBy = limits.stop();
    v.line = format("not decided yet: %ld states searched in %.1f s (%s)", limits.frames(),
                    limits.seconds(), whatRanOut(v.stoppedBy));
    return v;
}

} // namespace

Verdict judgeLevel(const Subject &level, const Context &context, const Budget &budget,
                   const std::function<bool(const Progress &)> &progress,
                   const ForgivenessHelp &help) {
    if (level.file) {
        const std::string refused = levels::fileProblem(*level.file);
        if (!refused.empty()) {
            Verdict v;
            v.outcome = Outcome::kNotClearable;
            v.line = "cannot be cleared: the game does not play it (" + refused + ")";
            return v;
        }
    }
    Limits::Report report;
    // Capturing PROGRESS by reference is enough, as the Limits holding the report ends with this
    // call.
    if (progress)
        report = [&progress](long frames, double seconds) {
            return progress(Progress{frames, seconds});
        };
    Limits limits(budget.seconds, budget.bytes, report);
    limits.watch(budget.cancel);
    Solver solver(level, context);
    Verdict v = judge(solver, limits, help);
    v.statesSearched = limits.frames();
    v.seconds = limits.seconds();
    v.peakBytes = limits.peakBytes();
    return v;
}

void finishVerdict(Verdict &v, const std::vector<signed char> &other, Limits::Stop otherStop) {
    std::vector<signed char> outcomes = v.trials;
    // Own outcomes win and the other's fill the gaps: 1, -1, 0, -1 with -1, 0, -1, 1 gives 1, 0,
    // 0, 1. A list of another length is ignored, which leaves the gaps at -1.
    if (other.size() == outcomes.size())
        for (size_t i = 0; i < outcomes.size(); i++)
            outcomes[i] = outcomes[i] >= 0 ? outcomes[i] : other[i];
    const Limits::Stop stop = v.trialsStop != Limits::Stop::kNone ? v.trialsStop : otherStop;
    Forgiveness f = forgivenessOf(v.route, outcomes);
    // A stop on either side makes the measurement incomplete, so the line then gives the reason
    // instead of a percentage.
    f.complete = f.complete && stop == Limits::Stop::kNone;
    sayClearable(f, stop, v);
}

int exitStatus(Outcome outcome) {
    switch (outcome) {
    case Outcome::kClearable:
        return 0;
    case Outcome::kNotClearable:
        return 1;
    case Outcome::kUndecided:
        break;
    }
    return 3;
}

} // namespace solver
