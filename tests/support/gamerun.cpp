/*
 * Builds a shell command that enters a test's folder and keeps the game's settings, data and
 * pictures there, then runs it in one of two ways. The blocking way sends both outputs to files
 * and reads them back once the command has ended. The concurrent way forks and gathers standard
 * output through a pipe into one growing string, which waitForLine() searches and finish()
 * completes before reaping the process. Apart from that, input scripts are expanded into one entry
 * per frame.
 */
#include "support/gamerun.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace support {

// Nothing can be escaped inside single quotes, so a quote in the word closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &word) {
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

// The shell's words that run PROGRAM in DIR as runProgram does, its output where the caller
// puts it; with EXEC, as the shell's own process.
std::string command(const std::string &program, const TempDir &dir, const std::string &args,
                    const Env &env, bool exec = false) {
    std::string cmd = "cd " + shellQuoted(dir.path()) + (exec ? " && exec env" : " &&") +
                      " XDG_CONFIG_HOME=" + shellQuoted(dir.file("config")) +
                      " XDG_DATA_HOME=" + shellQuoted(dir.file("data")) +
                      " XDG_PICTURES_DIR=" + shellQuoted(dir.file("pictures"));
    // ENV comes after the defaults because the last assignment of a name wins. Only the values are
    // quoted, so a name must be a plain shell identifier.
    for (const auto &[name, value] : env)
        cmd += " " + name + "=" + shellQuoted(value);
    return cmd + " " + shellQuoted(program) + " " + args;
}

} // namespace

GameRun runGame(const TempDir &dir, const std::string &args, const Env &env) {
    return runProgram(QUENORA_BINARY, dir, args, env);
}

GameRun runProgram(const std::string &program, const TempDir &dir, const std::string &args,
                   const Env &env) {
    // The run's settings, data and pictures stay in its folder, never in the home of whoever
    // runs the tests; ENV may name others.
    const std::string cmd = command(program, dir, args, env) + " >stdout.txt 2>stderr.txt";
    int rc = std::system(cmd.c_str());
    GameRun run;
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.out = dir.read("stdout.txt");
    run.err = dir.read("stderr.txt");
    return run;
}

RunningGame::RunningGame(const TempDir &dir, const std::string &args, const Env &env) : dir_(dir) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    // exec: the signals go to the game itself, not to a shell.
    const std::string cmd = command(QUENORA_BINARY, dir, args, env, true) + " 2>stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
        // The signals as a terminal's program has them, whatever the test's runner set.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGHUP, SIGINT, SIGTERM})
            std::signal(sig, SIG_DFL);
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), (char *)nullptr);
        // Reached only when the shell could not be started; _exit keeps the child from flushing
        // the test's own buffered output a second time.
        _exit(127);
    }
    // While this copy of the write end stayed open, reads would never report the end of the
    // output, even after the game's exit.
    close(pipeEnds[1]);
    out_ = pipeEnds[0];
}

RunningGame::~RunningGame() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        close(out_);
}

bool RunningGame::waitForLine(const std::string &text) {
    size_t from = 0;
    for (;;) {
        const size_t found = printed_.find(text, from);
        if (found != std::string::npos && printed_.find('\n', found) != std::string::npos)
            return true;
        from = printed_.size() > text.size() ? printed_.size() - text.size() : 0;
        char buffer[4096];
        const ssize_t n = out_ >= 0 ? read(out_, buffer, sizeof buffer) : 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        printed_.append(buffer, (size_t)n);
    }
}

void RunningGame::signal(int sig) {
    if (pid_ > 0)
        kill(pid_, sig);
}

GameRun RunningGame::finish() {
    char buffer[4096];
    // Emptying the pipe comes before waitpid, as a game blocked on a full pipe would never exit.
    for (ssize_t n;
         out_ >= 0 && ((n = read(out_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0)
            printed_.append(buffer, (size_t)n);
    GameRun run;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Once reaped, the process number may be reused, so the destructor must not signal it.
    pid_ = -1;
    run.out = printed_;
    run.err = dir_.read("stderr.txt");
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
        // A line "3 LEFT" adds LEFT three times; blank lines, comment lines and counts of zero or
        // less add nothing.
        if (words >> count >> buttons && count > 0)
            frames.insert(frames.end(), (size_t)count, buttons);
    }
    return frames;
}

int scriptFrames(const std::string &path) {
    return (int)scriptButtons(path).size();
}

} // namespace support
