// levelsolve [--host-dir DIR] [--replays DIR] [--report] N...
// Plays levels N... with the game's own board and searches, frame by frame, for a way to
// destroy every block without losing a life. Prints one line per level that cannot be cleared
// ("level N: problem") and exits with 1 when there is any.
//   --replays DIR  writes each way found as an input script, DIR/levelN.txt, that the game
//                  replays from its title (--input DIR/levelN.txt --level N)
//   --report       also prints, per level cleared, the length of the way, its presses and
//                  how forgiving they are: the share of presses moved up to 3 frames earlier
//                  or later, one at a time, after which the player still makes the way's
//                  next grid change (see measureForgiveness)
//   --host-dir DIR where level files that are not built in are read from
#include "solver/solver.h"
#include "toolrun.h"

#include "wii/gamecubepad.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool toLevel(const char *s, int &nr) {
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 1000000)
        return false;
    nr = (int)v;
    return true;
}

const char usage[] = "usage: levelsolve [--host-dir DIR] [--replays DIR] [--report] N...\n";

} // namespace

int main(int argc, char **argv) {
    std::string hostDir, replays;
    bool report = false;
    std::vector<int> numbers;
    const char *bad = toolrun::readArguments(
        argc, argv,
        {{"--host-dir", {}, [&](const char *v) { return hostDir = v, true; }},
         {"--replays", {}, [&](const char *v) { return replays = v, true; }},
         {"--report", [&] { report = true; }, {}}},
        [&](const char *word) {
            int nr;
            if (!toLevel(word, nr))
                return false;
            numbers.push_back(nr);
            return true;
        });
    if (bad) {
        std::fprintf(stderr, "levelsolve: not a level number: %s\n%s", bad, usage);
        return 2;
    }
    if (!toolrun::startSolving(numbers, usage, hostDir))
        return 2;
    int problems = 0;
    for (int nr : numbers) {
        const auto began = std::chrono::steady_clock::now();
        solver::Solver solver(solver::Subject::builtIn(nr));
        const solver::SolveResult r = solver.solve();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (!r.cleared) {
            problems++;
            if (r.gaveUp)
                std::printf("level %d: gave up looking for a way to clear the level (at best %d "
                            "destroyable block(s) stay)\n",
                            nr, r.fewestLeft);
            else
                // The greedy search tries one way of playing, not every one: its failure is
                // no proof that the level cannot be cleared (the verdict gives that).
                std::printf("level %d: no route found by the greedy search: at best %d "
                            "destroyable block(s) stay, the first in cell (%d, %d)\n",
                            nr, r.fewestLeft, r.firstLeftX, r.firstLeftY);
            std::fflush(stdout);
            continue;
        }
        if (!solver.routeClears(r.route)) {
            problems++;
            std::printf("level %d: the way found does not clear the level when played again\n", nr);
            continue;
        }
        if (report) {
            const solver::Forgiveness f = solver.measureForgiveness(r.route);
            std::printf("level %d: cleared in %zu frames with %d presses; forgiving %.0f%% "
                        "(%d of %d moved presses forgiven), %d frame-exact; searched %ld "
                        "frames in %.1f s\n",
                        nr, r.route.size(), f.presses, 100 * f.share(), f.cleared, f.trials,
                        f.exactPresses, r.framesPlayed, seconds);
            // Where they are, in the game's frames (play begins on frame 63 of a replay).
            for (const solver::Press &p : f.exact)
                std::printf("level %d: frame-exact press: %s for %d frames from frame %d\n", nr,
                            p.buttons == BUTTON_LEFT ? "left" : "right", p.length,
                            p.start + solver::kFirstPlayFrame);
        }
        if (!replays.empty()) {
            const std::string path = replays + "/level" + std::to_string(nr) + ".txt";
            std::ofstream out(path, std::ios::binary);
            out << solver::replayScript(
                r.route, "# Clears level " + std::to_string(nr) +
                             " without losing a life (written by levelsolve).\n"
                             "# Frames 1-62: \"1 Player\" and the banner; play from frame 63.\n");
            if (!out) {
                std::fprintf(stderr, "levelsolve: cannot write %s\n", path.c_str());
                return 2;
            }
        }
        std::fflush(stdout);
    }
    return problems == 0 ? 0 : 1;
}
