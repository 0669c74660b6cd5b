// levelverdict [--host-dir DIR] [--seconds S] [--megabytes M] N...
// Judges levels N... as the game's editor and `--check-level` do (solver::judgeLevel): prints
// per level its verdict line, the time it took and the most memory its search held, and exits
// with the status of the last level's verdict (0 can be cleared, 1 cannot, 3 not decided).
#include "host/testing.h"
#include "solver/verdict.h"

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
    for (int i = 1; i < argc; ++i) {
        double v;
        if (std::strcmp(argv[i], "--host-dir") == 0 && i + 1 < argc)
            hostDir = argv[++i];
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc && toNumber(argv[++i], v))
            budget.seconds = v;
        else if (std::strcmp(argv[i], "--megabytes") == 0 && i + 1 < argc && toNumber(argv[++i], v))
            budget.bytes = (size_t)(v * 1024 * 1024);
        else if (toNumber(argv[i], v) && v == (int)v)
            numbers.push_back((int)v);
        else {
            std::fprintf(stderr, "levelverdict: not understood: %s\n%s", argv[i], usage);
            return 2;
        }
    }
    if (numbers.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }

    HOST_StartHeadlessForTest(VI_NTSC);
    HOST_SetHostDir(hostDir);
    solver::prepare();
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
