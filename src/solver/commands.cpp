#include "commands.h"

#include "verdict.h"

#include <cstdio>
#include <unistd.h>

namespace solver {

int checkCommand(int nr, std::string &line) {
    prepare();
    // On a terminal, how far the search has got, on one line that the verdict replaces.
    const bool showProgress = isatty(STDERR_FILENO) == 1;
    const Verdict verdict =
        judgeLevel(Subject::builtIn(nr), Context(), Budget(), [&](const Progress &p) {
            if (showProgress && p.seconds >= 1)
                std::fprintf(stderr, "\rsearching: %ld states in %.0f s ", p.statesSearched,
                             p.seconds);
            return true;
        });
    if (showProgress && verdict.seconds >= 1)
        std::fprintf(stderr, "\r%*s\r", 40, "");
    line = verdict.line;
    return exitStatus(verdict.outcome);
}

} // namespace solver
