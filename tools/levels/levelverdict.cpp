// levelverdict [--host-dir DIR] [--seconds S] [--megabytes M] N...
// Judges levels N... as the game's editor and `--check-level` do (solver::judgeLevel): prints
// per level its verdict line, the time it took and the most memory its search held, and exits
// with the status of the last level's verdict (0 can be cleared, 1 cannot, 3 not decided).
#include "solver/verdict.h"
#include "toolrun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool toNumber(const char *s, double &v) {
    char *end = nullptr;
    v = std::strtod(s, &end);
    return *s && !*end && v >= 0 && v <= 1e9;
}

const char usage[] = "usage: levelverdict [--host-dir DIR] [--seconds S] [--megabytes M] N...\n";

} // namespace

int main(int argc, char **argv) {
    std::string hostDir;
    solver::Budget budget;
    std::vector<int> numbers;
    const char *bad = toolrun::readArguments(
        argc, argv,
        {{"--host-dir", {}, [&](const char *v) { return hostDir = v, true; }},
         {"--seconds", {}, [&](const char *v) { return toNumber(v, budget.seconds); }},
         {"--megabytes",
          {},
          [&](const char *v) {
              double mb;
              if (!toNumber(v, mb))
                  return false;
              budget.bytes = (size_t)(mb * 1024 * 1024);
              return true;
          }}},
        [&](const char *word) {
            double v;
            if (!toNumber(word, v) || v != (int)v)
                return false;
            numbers.push_back((int)v);
            return true;
        });
    if (bad) {
        std::fprintf(stderr, "levelverdict: not understood: %s\n%s", bad, usage);
        return 2;
    }
    if (!toolrun::startSolving(numbers, usage, hostDir))
        return 2;
    int status = 0;
    for (int nr : numbers) {
        const solver::Verdict v =
            solver::judgeLevel(solver::Subject::builtIn(nr), solver::Context(), budget);
        std::printf("level %d: %s [%.2f s, %ld states, %.1f MB held at most]\n", nr, v.line.c_str(),
                    v.seconds, v.statesSearched, v.peakBytes / 1048576.0);
        std::fflush(stdout);
        status = solver::exitStatus(v.outcome);
    }
    return status;
}
