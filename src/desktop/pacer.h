// Frame pacing on the clock rather than on the monitor, so the game keeps its own frame rate
// whatever the display's refresh.
#pragma once

#include <cstdint>

class FramePacer {
  public:
    // Frames come FPS times a second from now on.
    void start(double fps);
    // Waits until the next frame's time: sleeps to near it and spins only the last fraction of
    // a millisecond, which the sleep may overshoot. WORK, when given, is done before each
    // sleep, which lasts no longer than kWorkEveryMs. A frame late by more than a period starts
    // the count afresh instead of racing to catch up.
    void wait(void (*work)(void) = nullptr);
    static constexpr int kWorkEveryMs = 4;
    // Counts afresh from now (after the game stood still).
    void restart();

  private:
    uint64_t period_ = 1;
    uint64_t next_ = 0;
};
