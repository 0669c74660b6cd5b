// What the level tools share: their command lines read through one table of options, and the
// headless start the solving tools make before their first level.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace toolrun {

// An option of a tool's command line, "--NAME" or "--NAME VALUE": a flag when VALUE is empty,
// else VALUE takes the word after it, false when it does not understand it.
struct Option {
    const char *name;
    std::function<void()> flag;
    std::function<bool(const char *value)> value;
};

// Reads the words of ARGV after the program's name: each option of OPTIONS, and every other word
// (an option's name without the word after it too) handed to OPERAND, false when it does not
// understand it. The first word not understood, or null when all were.
const char *readArguments(int argc, char **argv, const std::vector<Option> &options,
                          const std::function<bool(const char *word)> &operand);

// The level numbers of a solving tool's command line: false when there are none, after USAGE
// is printed; else true, with the kit started headless (NTSC), the names under "host:" opened in
// HOSTDIR, and the solver prepared.
bool startSolving(const std::vector<int> &numbers, const char *usage, const std::string &hostDir);

} // namespace toolrun
