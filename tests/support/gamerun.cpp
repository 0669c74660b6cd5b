/*
 * Builds one shell command that enters the test's folder, sets the environment and starts a
 * program, then gathers its exit status and its two output files. runGame is runProgram with the
 * game's own binary. Input scripts are read separately, into a list with one entry a frame.
 */
#include "support/gamerun.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace support {

// A single quote cannot stand inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &word) {
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

GameRun runGame(const TempDir &dir, const std::string &args, const Env &env) {
    return runProgram(QUENORA_BINARY, dir, args, env);
}

GameRun runProgram(const std::string &program, const TempDir &dir, const std::string &args,
                   const Env &env) {
    // The run's settings, data and pictures stay in its folder, never in the home of whoever
    // runs the tests; ENV may name others.
    std::string cmd = "cd " + shellQuoted(dir.path()) +
                      " && XDG_CONFIG_HOME=" + shellQuoted(dir.file("config")) +
                      " XDG_DATA_HOME=" + shellQuoted(dir.file("data")) +
                      " XDG_PICTURES_DIR=" + shellQuoted(dir.file("pictures"));
    // These come after the defaults above because the last assignment of a name wins.
    for (const auto &[name, value] : env)
        cmd += " " + name + "=" + shellQuoted(value);
    cmd += " " + shellQuoted(program) + " " + args + " >stdout.txt 2>stderr.txt";
    int rc = std::system(cmd.c_str());
    GameRun run;
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.out = dir.read("stdout.txt");
    run.err = dir.read("stderr.txt");
    return run;
}

std::vector<std::string> scriptButtons(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::string> frames;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        int count = 0;
        std::string buttons;
        // A line "3 LEFT" adds LEFT three times; blank lines, pure comments and counts below one
        // add nothing.
        if (words >> count >> buttons && count > 0)
            frames.insert(frames.end(), (size_t)count, buttons);
    }
    return frames;
}

int scriptFrames(const std::string &path) {
    return (int)scriptButtons(path).size();
}

} // namespace support
