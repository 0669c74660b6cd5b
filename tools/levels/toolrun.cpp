/*
 * Matches command-line words against the caller's option table, and brings up the host kit and the
 * solver for tools that were given level numbers.
 */
#include "toolrun.h"

#include "host/testing.h"
#include "solver/solver.h"

#include <cstdio>
#include <cstring>

namespace toolrun {

const char *readArguments(int argc, char **argv, const std::vector<Option> &options,
                          const std::function<bool(const char *word)> &operand) {
    for (int i = 1; i < argc; ++i) {
        const Option *option = nullptr;
        for (const Option &o : options)
            if (std::strcmp(argv[i], o.name) == 0)
                option = &o;
        if (option && !option->value) {
            option->flag();
            continue;
        }
        if (option && i + 1 < argc) {
            // The value word is consumed here even when it looks like an option itself, and a
            // refused value is what comes back, not the option's name.
            if (!option->value(argv[++i]))
                return argv[i];
            continue;
        }
        if (!operand(argv[i]))
            return argv[i];
    }
    return nullptr;
}

bool startSolving(const std::vector<int> &numbers, const char *usage, const std::string &hostDir) {
    if (numbers.empty()) {
        std::fprintf(stderr, "%s", usage);
        return false;
    }
    HOST_StartHeadlessForTest(VI_NTSC);
    HOST_SetHostDir(hostDir);
    solver::prepare();
    return true;
}

} // namespace toolrun
