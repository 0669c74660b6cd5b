#include "sounddevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Sample frames the sound device asks for at a time: 21 ms at 48 kHz, which keeps the delay
// from an event to its sound short.
const int audioDeviceFrames = 1024;

} // namespace

bool SoundDevice::open(int rate, void (*pull)(int16_t *, int), Clock &clock, std::string &error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound device (") + SDL_GetError() + "): the game plays silently";
        return false;
    }
    pull_ = pull;
    if (!clock.passes()) {
        const char *driver = SDL_GetCurrentAudioDriver();
        if (driver && std::strcmp(driver, "disk") == 0) {
            const char *name = std::getenv("SDL_DISKAUDIOFILE");
            const std::string path = name ? name : "sdlaudio.raw";
            file_ = std::fopen(path.c_str(), "wb");
            if (!file_) {
                error = "no sound device (cannot write " + path + ": " + std::strerror(errno) +
                        "): the game plays silently";
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                return false;
            }
        }
        clock_ = &clock;
        rate_ = rate;
        began_ = clock.now();
        blocks_ = 0;
        paused_ = false;
        block_.assign((size_t)audioDeviceFrames * 2, 0);
        clock.onMove([this](uint64_t now) { playDue(now); });
        playDue(began_); // the first block at once, as SDL's device takes it when it starts
        return true;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = audioDeviceFrames;
    want.callback = callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts for a device that wants another format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = std::string("no sound device (") + SDL_GetError() + "): the game plays silently";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SoundDevice::close() {
    if (clock_) {
        clock_->onMove({});
        clock_ = nullptr;
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    if (device_ == 0)
        return;
    SDL_CloseAudioDevice(device_); // waits for the callback to return
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundDevice::pause(bool paused) {
    paused_ = paused;
    if (device_)
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SoundDevice::setMono(bool mono) {
    mono_.store(mono, std::memory_order_relaxed);
}

void SoundDevice::setVolume(int volume, bool muted) {
    gain_.store(muted ? 0 : volume * volume * 65536 / 10000, std::memory_order_relaxed);
}

// The device's own thread asks for sound here: the kit's DMA fills it, at the volume set.
void SoundDevice::callback(void *self, Uint8 *stream, int len) {
    SoundDevice *d = (SoundDevice *)self;
    int16_t *samples = (int16_t *)stream;
    d->pull_(samples, len / 4);
    if (d->mono_.load(std::memory_order_relaxed))
        for (int i = 0; i + 1 < len / 2; i += 2)
            samples[i] = samples[i + 1] = (int16_t)((samples[i] + samples[i + 1]) / 2);
    int gain = d->gain_.load(std::memory_order_relaxed);
    if (gain == 65536)
        return;
    for (int i = 0; i < len / 2; i++)
        samples[i] = (int16_t)((samples[i] * gain) >> 16);
}

// Block K begins K blocks' time after the first, in nanoseconds: a paused device plays silence
// in its place, as SDL's does.
void SoundDevice::playDue(uint64_t now) {
    const uint64_t frames = audioDeviceFrames;
    while (began_ + blocks_ * frames * 1000000000 / (uint64_t)rate_ <= now) {
        const int bytes = (int)(block_.size() * sizeof(int16_t));
        if (paused_)
            std::fill(block_.begin(), block_.end(), 0);
        else
            callback(this, (Uint8 *)block_.data(), bytes);
        if (file_)
            std::fwrite(block_.data(), 1, (size_t)bytes, file_);
        blocks_++;
    }
}
