// The audio interface on the host: a DMA engine that plays the block it was handed and calls
// the registered callback at each block's end, as the console's audio interrupt does. A
// sound device pulls the samples on its own thread; without one (headless, or no device) the
// frame clock plays 1/60 (PAL: 1/50) of a second per displayed frame. The host sees everything
// the DMA plays (KitPort::soundPlayed).
#include "kit_internal.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Dma {
    // Held while the DMA plays and while the callback it calls runs; the callback's own DMA
    // calls come back in on the same thread.
    std::recursive_mutex lock;
    AIDCallback callback = nullptr;
    std::vector<int16_t> handed;  // the block AUDIO_InitDMA was given, copied
    std::vector<int16_t> playing; // the block being played
    size_t pos = 0;               // samples of `playing` already played
    bool running = false;
    int rate = 48000;
    bool initialised = false;
    bool device = false; // a sound device pulls the samples
};

Dma &dma() {
    static Dma d;
    return d;
}

// Plays COUNT sample frames into FRAMES (null: nowhere), and shows them to the host.
void play(int16_t *frames, int count) {
    Dma &d = dma();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    int16_t *at = frames;
    for (int left = count; left > 0;) {
        if (!d.running || d.playing.empty()) {
            if (at)
                std::memset(at, 0, (size_t)left * 4);
            port().soundPlayed(nullptr, (size_t)left * 2);
            break;
        }
        size_t n = (d.playing.size() - d.pos) / 2;
        if (n > (size_t)left)
            n = (size_t)left;
        const int16_t *src = d.playing.data() + d.pos;
        if (at) {
            std::memcpy(at, src, n * 4);
            at += n * 2;
        }
        port().soundPlayed(src, n * 2);
        d.pos += n * 2;
        left -= (int)n;
        if (d.pos >= d.playing.size()) {
            // The block is played: the interrupt. Unless its handler starts another block,
            // the DMA plays the same one again.
            d.pos = 0;
            if (d.callback)
                d.callback();
        }
    }
}

} // namespace

void AUDIO_Init(u8 *) {
    KIT_CALL("AUDIO_Init");
    Dma &d = dma();
    if (d.initialised)
        return;
    d.initialised = true;
    std::string error;
    d.device = port().openSoundDevice(d.rate, play, error);
    if (!d.device && !error.empty())
        std::fprintf(stderr, "quenora: %s\n", error.c_str());
}

void AUDIO_SetDSPSampleRate(u8 rate) {
    KIT_CALL("AUDIO_SetDSPSampleRate");
    std::lock_guard<std::recursive_mutex> guard(dma().lock);
    dma().rate = rate == AI_SAMPLERATE_32KHZ ? 32000 : 48000;
}

void AUDIO_SetStreamVolLeft(u8) {
    KIT_CALL("AUDIO_SetStreamVolLeft");
}
void AUDIO_SetStreamVolRight(u8) {
    KIT_CALL("AUDIO_SetStreamVolRight");
}

AIDCallback AUDIO_RegisterDMACallback(AIDCallback callback) {
    KIT_CALL(callback ? "AUDIO_RegisterDMACallback" : "AUDIO_RegisterDMACallback(none)");
    Dma &d = dma();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    AIDCallback old = d.callback;
    d.callback = callback;
    return old;
}

void AUDIO_InitDMA(uintptr_t startaddr, u32 len) {
    KIT_CALL("AUDIO_InitDMA");
    Dma &d = dma();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    // Whole sample frames of 4 bytes only: the player steps a frame at a time, and a part frame
    // at the end would never be used up. A length under 4 hands over nothing.
    const int16_t *block = (const int16_t *)startaddr;
    d.handed.assign(block, block + len / 4 * 2);
}

void AUDIO_StartDMA(void) {
    KIT_CALL("AUDIO_StartDMA");
    Dma &d = dma();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    d.playing = d.handed;
    d.pos = 0;
    d.running = true;
}

void AUDIO_StopDMA(void) {
    KIT_CALL("AUDIO_StopDMA");
    Dma &d = dma();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    d.running = false;
}

void kitAudioFrame() {
    Dma &d = dma();
    if (d.device || !d.initialised || !port().soundHeard())
        return;
    play(nullptr, d.rate / kitFramesPerSecond(port().tvMode()));
}

int kitAudioRate() {
    std::lock_guard<std::recursive_mutex> guard(dma().lock);
    return dma().rate;
}

void kitPlayAudio(int16_t *frames, int count) {
    play(frames, count);
}
