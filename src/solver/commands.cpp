#include "commands.h"

#include "verdict.h"

#include "base/format.h"
#include "game/blockcode.h"
#include "kit/ogc.h"

#include <cstdio>
#include <unistd.h>

namespace solver {

namespace {

bool hasMovableBlock(const StartGrid &g) {
    for (uint8_t c : g.cells)
        if (c >= blockcode::kMovableFirst && c <= blockcode::kMovableLast)
            return true;
    return false;
}

// What a "can" on TV mode TV leaves out: the screens differ in a cell's height alone (every
// level fits every mode's field), which only a pushed block's slide feels, so a level with no
// movable block plays the same on all. Otherwise ROUTE is played on the other height (NTSC's, or
// PAL's and MPAL's) and, when it does not clear there, the level is judged there: the clause
// names the mode where it cannot be cleared, or where the route does not clear it (a block left
// standing or a life lost) and no verdict was reached; nothing when another route clears it.
std::string otherScreen(int nr, unsigned tv, const Route &route) {
    const unsigned other = tv == VI_NTSC ? VI_PAL : VI_NTSC;
    const char *name = other == VI_NTSC ? "NTSC" : "PAL and MPAL";
    Solver there(Subject::builtIn(nr), Context::ofMode(other));
    if (!hasMovableBlock(there.startGrid()) || there.routeClears(route))
        return "";
    const Verdict v = judgeLevel(Subject::builtIn(nr), Context::ofMode(other));
    if (v.outcome == Outcome::kNotClearable)
        return base::format("; cannot be cleared on %s", name);
    if (v.outcome == Outcome::kUndecided)
        return base::format("; on %s this route does not clear it", name);
    return ""; // a route of its own clears it there
}

} // namespace

int checkCommand(int nr, std::string &line) {
    prepare();
    // On a terminal, how far the search has got, on one line that the verdict replaces.
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    const unsigned tv = VIDEO_GetCurrentTvMode();
    const Verdict verdict =
        judgeLevel(Subject::builtIn(nr), Context::ofMode(tv), Budget(), [&](const Progress &p) {
            if (showProgress && p.seconds >= 1)
                std::fprintf(stderr, "\rsearching: %ld states in %.0f s ", p.statesSearched,
                             p.seconds);
            return true;
        });
    if (showProgress && verdict.seconds >= 1)
        std::fprintf(stderr, "\r%*s\r", 40, "");
    line = verdict.line;
    if (verdict.outcome == Outcome::kClearable)
        line += otherScreen(nr, tv, verdict.route);
    return exitStatus(verdict.outcome);
}

} // namespace solver
