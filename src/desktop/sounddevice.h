// The desktop's sound device: SDL plays what the kit's audio DMA gives it, on its own thread,
// at the player's volume, in mono if the player asks. Both change the device's output only, so
// what the game plays (and --audio-out writes) stays the same.
//
// On a clock whose time does not pass by itself (a test's run, clock.h) no device of SDL's
// plays: the device's blocks are taken on the front end's thread as the clock reaches their
// time, at the pace SDL's device would take them, and where SDL's disk driver is the one asked
// for they are written to its file (SDL_DISKAUDIOFILE) as that driver writes them.
#pragma once

#include "clock.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class SoundDevice {
  public:
    // Opens a stereo 16-bit device at RATE that takes its samples from PULL when CLOCK (which
    // outlives the device's opening) says; false with a message when there is none.
    bool open(int rate, void (*pull)(int16_t *frames, int count), Clock &clock, std::string &error);
    void close();
    // Holds the device still, or lets it play again.
    void pause(bool paused);
    // VOLUME from 0 to 100; loudness follows its square, so that its steps sound even.
    void setVolume(int volume, bool muted);
    // MONO: both channels play their average.
    void setMono(bool mono);

  private:
    static void callback(void *self, Uint8 *stream, int len);
    // On a clock that does not pass by itself: the blocks whose time has come by NOW.
    void playDue(uint64_t now);

    SDL_AudioDeviceID device_ = 0;
    // On a clock that does not pass by itself: the clock, when the first block began, how many
    // have been taken, whether the device is held still, and the disk driver's file.
    Clock *clock_ = nullptr;
    int rate_ = 0;
    uint64_t began_ = 0;
    uint64_t blocks_ = 0;
    bool paused_ = false;
    std::FILE *file_ = nullptr;
    std::vector<int16_t> block_;
    void (*pull_)(int16_t *, int) = nullptr;
    std::atomic<int> gain_{65536}; // 16.16 fixed point
    std::atomic<bool> mono_{false};
};
