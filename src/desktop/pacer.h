// Frame pacing on the clock rather than on the monitor, so the game keeps its own frame rate
// whatever the display's refresh.
#pragma once

#include "clock.h"

#include <cstdint>

class FramePacer {
  public:
    // Paces on CLOCK, which outlives the pacer.
    explicit FramePacer(Clock &clock) : clock_(clock) {}
    // Frames come FPS times a second from now on.
    void start(double fps);
    // Waits until the next frame's time (Clock::sleepUntil). WORK, when given, is done before
    // each sleep, which lasts no longer than kWorkEveryMs. A frame late by more than a period
    // starts the count afresh instead of racing to catch up.
    void wait(void (*work)(void) = nullptr);
    static constexpr int kWorkEveryMs = 4;
    // Counts afresh from now (after the game stood still).
    void restart();

  private:
    Clock &clock_;
    uint64_t period_ = 1; // nanoseconds
    uint64_t next_ = 0;
};
