// Frame pacing on the clock rather than on the monitor, so the game keeps its own frame rate
// whatever the display's refresh.
#pragma once

#include <cstdint>

class FramePacer {
  public:
    // Frames come FPS times a second from now on.
    void start(int fps);
    // Waits until the next frame's time: sleeps to near it and spins only the last fraction of
    // a millisecond, which the sleep may overshoot. A frame late by more than a period starts
    // the count afresh instead of racing to catch up.
    void wait();
    // Counts afresh from now (after the game stood still).
    void restart();

  private:
    uint64_t period_ = 1;
    uint64_t next_ = 0;
};
