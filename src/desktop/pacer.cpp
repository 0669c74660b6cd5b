#include "pacer.h"

#include <SDL.h>

#include <chrono>
#include <thread>

void FramePacer::start(int fps) {
    period_ = SDL_GetPerformanceFrequency() / (Uint64)fps;
    restart();
}

void FramePacer::restart() {
    next_ = SDL_GetPerformanceCounter() + period_;
}

void FramePacer::wait() {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 spin = freq / 4000; // 0.25 ms
    Uint64 now = SDL_GetPerformanceCounter();
    if (now >= next_) {
        next_ = now + period_;
        return;
    }
    while (now + spin < next_) {
        std::this_thread::sleep_for(
            std::chrono::microseconds((next_ - spin - now) * 1000000 / freq));
        now = SDL_GetPerformanceCounter();
    }
    while (SDL_GetPerformanceCounter() < next_) {
    }
    next_ += period_;
}
