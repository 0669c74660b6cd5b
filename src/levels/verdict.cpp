/*
 * Runs the solver on one level and turns its result into an outcome, a line for the player and an
 * exit status.
 */
#include "verdict.h"

#include <cstdarg>
#include <cstdio>

namespace levels {

namespace {

// The attribute lets the compiler check each call's arguments against its pattern.
std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pattern, ...) {
    // Longer text is cut to 255 characters plus the closing zero.
    char text[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

} // namespace

Verdict judgeLevel(int nr, const Budget &, const std::function<bool(const Progress &)> &) {
    Verdict v;
    const SolveResult r = solveLevel(nr);
    v.statesSearched = r.framesPlayed;
    if (r.cleared) {
        const Forgiveness f = measureForgiveness(nr, r.route);
        v.outcome = Outcome::kClearable;
        v.route = r.route;
        // A route holds one entry per frame, 60 to the second, so 930 frames read "15.5 s";
        // without trials share() is 1.0, shown as 100%.
        v.line = format("can be cleared: a route of %.1f s with %d presses, %.0f%% forgiving",
                        r.route.size() / 60.0, f.presses, 100 * f.share());
    } else if (r.gaveUp) {
        // A search stopped at its budget also has cleared false, so this case must come before
        // "cannot".
        v.outcome = Outcome::kUndecided;
        v.line = format("not decided yet: %ld states searched", r.framesPlayed);
    } else {
        v.outcome = Outcome::kNotClearable;
        v.line = format("cannot be cleared: at best %d destroyable block(s) stay, the first at "
                        "column %d, row %d",
                        r.fewestLeft, r.firstLeftX, r.firstLeftY);
    }
    return v;
}

int exitStatus(Outcome outcome) {
    switch (outcome) {
    case Outcome::kClearable:
        return 0;
    case Outcome::kNotClearable:
        return 1;
    case Outcome::kUndecided:
        // Shares the final return with values outside the enum.
        break;
    }
    return 3;
}

} // namespace levels
