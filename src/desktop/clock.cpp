/*
 * Two clocks share one interface: one reads the machine's steady time and really waits, the other
 * is a counter that its own waits move on at once.
 */
#include "clock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class RealClock : public Clock {
  public:
    uint64_t now() override {
        return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }
    void sleep(uint64_t ns) override { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }
    void sleepUntil(uint64_t at) override {
        const uint64_t spin = 250000; // 0.25 ms
        uint64_t t = now();
        // Adding to t, not subtracting from at, keeps the unsigned sum from wrapping when at is
        // small or past. With t 100000 and at 1000000 it sleeps 650000 ns, then spins.
        if (t + spin < at)
            sleep(at - spin - t);
        while (now() < at) {
        }
    }
    bool passes() const override { return true; }

  private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Read and moved on by the main thread only, as the front end is.
class TestClock : public Clock {
  public:
    uint64_t now() override { return now_; }
    void sleep(uint64_t ns) override { moveTo(now_ + ns); }
    void sleepUntil(uint64_t at) override {
        // A time already reached neither turns the clock back nor calls moved_.
        if (at > now_)
            moveTo(at);
    }
    bool passes() const override { return false; }

  private:
    void moveTo(uint64_t at) {
        // Stored before the call, so a callback reading now() gets the new time.
        now_ = at;
        if (moved_)
            moved_(now_);
    }

    uint64_t now_ = 0;
};

} // namespace

std::unique_ptr<Clock> makeRealClock() {
    return std::make_unique<RealClock>();
}

std::unique_ptr<Clock> makeTestClock() {
    return std::make_unique<TestClock>();
}

std::unique_ptr<Clock> makeRunClock() {
    const char *test = std::getenv("QUENORA_TEST_CLOCK");
    // An unset variable is null and must not reach strcmp.
    return test && std::strcmp(test, "1") == 0 ? makeTestClock() : makeRealClock();
}
