/*
 * Times frames on SDL's performance counter: next_ holds the tick at which the coming frame is
 * due, start sets the period from the frame rate, and wait moves next_ on.
 */
#include "pacer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

void FramePacer::start(double fps) {
    period_ = (uint64_t)((double)SDL_GetPerformanceFrequency() / fps);
    restart();
}

void FramePacer::restart() {
    next_ = SDL_GetPerformanceCounter() + period_;
}

void FramePacer::wait(void (*work)(void)) {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 spin = freq / 4000; // 0.25 ms
    const Uint64 slice = work ? freq * kWorkEveryMs / 1000 : UINT64_MAX;
    Uint64 now = SDL_GetPerformanceCounter();
    if (now >= next_) {
        next_ = now + period_;
        return;
    }
    while (now + spin < next_) {
        if (work)
            work();
        const Uint64 sleep = std::min<Uint64>(next_ - spin - now, slice);
        std::this_thread::sleep_for(std::chrono::microseconds(sleep * 1000000 / freq));
        now = SDL_GetPerformanceCounter();
    }
    while (SDL_GetPerformanceCounter() < next_) {
    }
    // Adding to the due time, not to the present time, keeps small wake-up delays from adding up.
    next_ += period_;
}
