/*
 * Holds a running deadline, next_: a wait that starts before it moves it on by exactly one period,
 * not from the waking time, so small oversleeps do not add up.
 */
#include "pacer.h"

#include <cstdint>

void FramePacer::start(double fps) {
    period_ = (uint64_t)(1e9 / fps);
    restart();
}

void FramePacer::restart() {
    next_ = clock_.now() + period_;
}

void FramePacer::wait(void (*work)(void)) {
    const uint64_t slice = (uint64_t)kWorkEveryMs * 1000000;
    uint64_t now = clock_.now();
    if (now >= next_) {
        next_ = now + period_;
        return;
    }
    if (work) {
        while (now + slice < next_) {
            work();
            clock_.sleep(slice);
            now = clock_.now();
        }
        work();
    }
    clock_.sleepUntil(next_);
    next_ += period_;
}
