// The front end's clock: everything of the window that goes by time (the frames' pacing, the
// pointer's hiding, the printed lines' fading, the sound device's blocks) reads it and waits on
// it, and nothing else. The real one is the machine's; a test's run takes one that never waits
// (QUENORA_TEST_CLOCK=1 in its environment, which only the tests set), so that a window's run
// plays as fast as the machine allows with the same frames, trace and sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class Clock {
  public:
    virtual ~Clock() = default;
    // Nanoseconds since some moment before the first reading.
    virtual uint64_t now() = 0;
    // Waits about NS nanoseconds, maybe longer.
    virtual void sleep(uint64_t ns) = 0;
    // Waits until now() reaches AT, neither much longer nor shorter.
    virtual void sleepUntil(uint64_t at) = 0;

    uint64_t nowMs() { return now() / 1000000; }

    // Whether the clock's time passes by itself (the machine's). The test clock's moves only
    // when it is waited on, and it tells whoever asked (onMove) at once.
    virtual bool passes() const = 0;
    // MOVED is called with the clock's new time each time a clock whose time does not pass by
    // itself moves on, on the thread that waited: what would go by the machine's time on its
    // own (the sound device) does there what falls due. Empty: no one is told.
    void onMove(std::function<void(uint64_t now)> moved) { moved_ = std::move(moved); }

  protected:
    std::function<void(uint64_t)> moved_;
};

// The machine's clock: sleepUntil sleeps to near its time and spins the last fraction of a
// millisecond, which the sleep may overshoot.
std::unique_ptr<Clock> makeRealClock();
// A clock whose waits only move its time on, at once: the same readings as the machine's
// would give a run that is never late, without the waiting. Read, moved and told of (onMove)
// on one thread.
std::unique_ptr<Clock> makeTestClock();
// The clock of a window's run: the test clock when QUENORA_TEST_CLOCK is 1 in the environment,
// else the machine's.
std::unique_ptr<Clock> makeRunClock();
