// Running the game program (the quenora binary of this build) from a test.
#pragma once

#include "support/tempdir.h"

#include <string>
#include <utility>
#include <vector>

namespace support {

// Environment variables added for one run: name and value.
using Env = std::vector<std::pair<std::string, std::string>>;

// Put in a run's environment, it sets a window's run on the clock that never waits
// (desktop/clock.h): its frames come as fast as the machine allows, the same frames as on the
// machine's clock. Runs whose point is the real pacing (a sound device's) leave it out.
inline const std::pair<std::string, std::string> testClock = {"QUENORA_TEST_CLOCK", "1"};

// What a run of the game program left besides its files.
struct GameRun {
    int status = -1;      // the exit status; -1 when it did not exit (a signal ended it)
    std::string out, err; // what it printed
};

// Runs the game program in DIR with ARGS, words for the shell: "--headless" for a run without a
// window, file names relative to DIR, quoted where they hold spaces. ENV is added to the
// environment. What it prints is also kept in DIR as stdout.txt and stderr.txt; the files it
// writes stay in DIR for the caller to read, and the next run in DIR may use them. The game's
// settings, data and pictures folders are DIR's config/, data/ and pictures/ unless ENV names
// others.
GameRun runGame(const TempDir &dir, const std::string &args, const Env &env = {});

// The same with another program of this build that runs the game (a test's own).
GameRun runProgram(const std::string &program, const TempDir &dir, const std::string &args,
                   const Env &env = {});

// The game program running beside the test, started as runGame starts it, its output read as it
// comes. A program still running at the end is killed.
class RunningGame {
  public:
    RunningGame(const TempDir &dir, const std::string &args, const Env &env = {});
    ~RunningGame();
    RunningGame(const RunningGame &) = delete;
    RunningGame &operator=(const RunningGame &) = delete;

    // Reads what it prints until a line that holds TEXT; false when its output ends first.
    bool waitForLine(const std::string &text);
    // Sends it the signal SIG.
    void signal(int sig);
    // Waits for its end: its status (-1 when a signal ended it) and all it printed.
    GameRun finish();

  private:
    const TempDir &dir_;
    int pid_ = -1;
    int out_ = -1; // the read end of its output
    std::string printed_;
};

// The buttons of each frame of an input script file, as written ("-", "LEFT", "A+START"...);
// empty when unreadable.
std::vector<std::string> scriptButtons(const std::string &path);

// The frames an input script file lasts: the sum of its lines' counts; 0 when unreadable.
int scriptFrames(const std::string &path);

// WORD in single quotes for the shell.
std::string shellQuoted(const std::string &word);

} // namespace support
