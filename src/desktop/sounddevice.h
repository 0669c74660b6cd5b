// The desktop's sound device: SDL plays what the kit's audio DMA gives it, on its own thread,
// at the player's volume, in mono if the player asks. Both change the device's output only, so
// what the game plays (and --audio-out writes) stays the same.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

class SoundDevice {
  public:
    // Opens a stereo 16-bit device at RATE that takes its samples from PULL; false with a
    // message when there is none.
    bool open(int rate, void (*pull)(int16_t *frames, int count), std::string &error);
    void close();
    // Holds the device still, or lets it play again.
    void pause(bool paused);
    // VOLUME from 0 to 100; loudness follows its square, so that its steps sound even.
    void setVolume(int volume, bool muted);
    // MONO: both channels play their average.
    void setMono(bool mono);

  private:
    static void callback(void *self, Uint8 *stream, int len);

    SDL_AudioDeviceID device_ = 0;
    void (*pull_)(int16_t *, int) = nullptr;
    std::atomic<int> gain_{65536}; // 16.16 fixed point
    std::atomic<bool> mono_{false};
};
