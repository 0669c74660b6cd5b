// One process's share of a soak: the game started in this process as main_game starts it,
// then run after run from power-on, each frame the game's own, checked after every frame.
#pragma once

#include "checks.h"
#include "fuzzlevel.h"
#include "player.h"

#include "game/level.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace soak {

struct Options {
    int runs = 12;
    int frames = 5000;
    uint64_t seed = 1;
    double fuzzedShare = 0.3;
    int jobs = 1;
    int onlyRun = -1;                 // play this run alone
    int stopRun = -1, stopFrame = -1; // end that run there, writing its replay
    std::string workDir, cardDir, failDir = ".";
    std::string game = "quenora"; // the game program, for the replay's command line
    bool quiet = false;
};

// What a process played, handed from a job to the parent through a pipe.
struct Totals {
    long runs = 0;
    long frames = 0;
    long peakRssKiB = 0;
    long failures = 0;
    Seen seen;
};

// The most frames a headless run may be given; a process of the soak plays fewer.
constexpr long kMostFrames = 1000000000L;

class Session {
  public:
    Session(const Options &o, int job);
    // The exit handler may run after main returned: it finds no session then.
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Plays the runs of job JOB (of opts.jobs); false after a failure.
    bool play(Totals &totals);
    // Where the soak's lines go: the standard output as it was (the game's lines are dropped).
    FILE *report() const { return report_; }

  private:
    bool setUp();
    bool playRun(int run, Totals &totals);
    void powerOn(int level);
    bool heapGrew(std::string &what);
    void fail(const std::string &what);
    // Writes the run so far for the game program to replay; returns its command line.
    std::string writeReplay(const std::string &what);
    // Removes the work folder if the soak made it.
    void removeWorkDir();
    static void onExit();

    const Options &opts_;
    int job_;
    std::string hostDir_, cardDir_;
    bool ownWorkDir_ = false;
    Level level_;
    Player player_;
    Checks checks_;
    std::vector<size_t> heapAtStart_;
    FILE *report_ = stdout;
    // The run being played.
    bool playing_ = false;
    int run_ = -1, startLevel_ = 0, firstFrame_ = 0;
    bool isFuzzed_ = false;
    FuzzedLevel fuzzed_;
};

} // namespace soak
