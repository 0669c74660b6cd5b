/*
 * Prepares the solver before judging one level, then reports its line and status.
 */
#include "commands.h"

#include "verdict.h"

namespace levels {

int checkCommand(int nr, std::string &line) {
    prepareSolver();
    const Verdict verdict = judgeLevel(nr);
    line = verdict.line;
    return exitStatus(verdict.outcome);
}

} // namespace levels
