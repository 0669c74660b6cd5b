// The verdict beside the level editor: a thread of its own judges the level as it was when it
// started, and says how far it has got; a newer level stops it and starts another. A program
// without threads has it judged beside it where its front end can (a page's Web Worker,
// HostServices::judgeElsewhere), else between the editor's frames.
#pragma once

#include "solver/verdict.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace editor {

class LiveVerdict {
  public:
    // Judges levels as the player's level NR, as the play-test plays them.
    explicit LiveVerdict(int nr) : nr_(nr) {}
    ~LiveVerdict() { stop(); }
    LiveVerdict(const LiveVerdict &) = delete;
    LiveVerdict &operator=(const LiveVerdict &) = delete;

    // Judges FILE on a thread of its own. Where there are no threads, the front end's judge
    // elsewhere takes it; without one the search runs here instead, and SLICE is called between
    // its slices (about every 50 ms): the editor's frames go on there, and a false answer stops
    // the search.
    void start(const std::vector<uint8_t> &file, const std::function<bool()> &slice);
    // Waits for the verdict under way (on its thread; a judge elsewhere is not waited for).
    void wait();
    // Stops the verdict under way, and waits for it.
    void stop();

    // The line to show: the verdict, or the search's progress.
    std::string line();
    // The route of a level that can be cleared, as a replay from the title; false without one.
    bool route(std::string &text);

  private:
    void judge(const std::vector<uint8_t> &file, const std::function<bool()> &slice);
    // What the judge elsewhere said since the last look.
    void hearElsewhere();

    const int nr_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    bool done_ = false;
    solver::Progress progress_;
    solver::Verdict result_;
    bool elsewhere_ = false;  // the front end's judge has the verdict under way
    std::string routeScript_; // the route the judge elsewhere found, as a replay
};

} // namespace editor
