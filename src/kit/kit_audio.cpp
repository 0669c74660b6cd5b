// The audio interface on the host: a DMA engine that plays the block it was handed and calls
// the registered callback at each block's end, as the console's audio interrupt does. A
// sound device pulls the samples on its own thread; without one (headless, or no device) the
// frame clock plays 1/60 (PAL: 1/50) of a second per displayed frame. Everything the DMA
// plays can go to a WAV file (--audio-out).
#include "host/host.h"
#include "host/hostfile.h"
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
    FILE *out = nullptr; // --audio-out
    long outFrames = 0;
};

Dma &dma() {
    static Dma d;
    return d;
}

void put16(FILE *f, uint16_t v) {
    std::fputc(v & 0xff, f);
    std::fputc(v >> 8, f);
}

void put32(FILE *f, uint32_t v) {
    put16(f, (uint16_t)(v & 0xffff));
    put16(f, (uint16_t)(v >> 16));
}

// A 44-byte header of a 16-bit stereo PCM file holding FRAMES sample frames.
void writeWavHeader(FILE *f, int rate, long frames) {
    uint32_t bytes = (uint32_t)frames * 4;
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, 2);
    put32(f, (uint32_t)rate);
    put32(f, (uint32_t)rate * 4);
    put16(f, 4);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
}

// Appends N samples to the --audio-out file, little-endian as WAV stores them.
void writeSamples(FILE *f, const int16_t *samples, size_t n) {
    unsigned char bytes[2 * 1024];
    while (n > 0) {
        size_t chunk = n < 1024 ? n : 1024;
        for (size_t i = 0; i < chunk; i++) {
            bytes[2 * i] = (unsigned char)((uint16_t)samples[i] & 0xff);
            bytes[2 * i + 1] = (unsigned char)((uint16_t)samples[i] >> 8);
        }
        std::fwrite(bytes, 2, chunk, f);
        samples += chunk;
        n -= chunk;
    }
}

// Plays COUNT sample frames into FRAMES (null: nowhere) and on into the --audio-out file.
void play(int16_t *frames, int count) {
    Dma &d = dma();
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    int16_t *at = frames;
    for (int left = count; left > 0;) {
        if (!d.running || d.playing.empty()) {
            if (at)
                std::memset(at, 0, (size_t)left * 4);
            if (d.out) {
                std::vector<int16_t> silence((size_t)left * 2, 0);
                writeSamples(d.out, silence.data(), silence.size());
            }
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
        if (d.out)
            writeSamples(d.out, src, n * 2);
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
    d.outFrames += count;
}

void devicePull(int16_t *frames, int count) {
    play(frames, count);
}

// Whether the sound the frame clock plays reaches anything: the --audio-out file, a test, the
// kit call log (the interrupt's handler makes DMA calls), or a window's run without a device,
// which keeps playing as it always has.
//
// A headless run with none of them does not play the DMA at all, so the audio interrupt is
// never raised and the mixer, finding no free block after its first two, mixes nothing: that
// saves the MP3 decoding and resampling of the music, some 50 us a frame. Nothing the run
// writes can tell: the game never reads the mixer's state, so the trace, the input record,
// the screenshots and the exit are the same, and a run that writes --audio-out plays as
// before. What differs stays inside the process: the music stays at its start, the effects
// started stay in the mixer's list (a small node each; the level 0 replay starts some 500 in
// 100,000 frames) since only mixing them to their end removes them, and a broken music file
// of the player's is not decoded, so the decoder's complaints about it are not printed.
bool soundHeard() {
    const KitRun &k = kit();
    return !k.opts.headless || k.testMode || !k.opts.audioOut.empty() || k.recordCalls;
}

} // namespace

void AUDIO_Init(u8 *) {
    KIT_CALL("AUDIO_Init");
    Dma &d = dma();
    KitRun &k = kit();
    if (d.initialised || !k.backend)
        return;
    d.initialised = true;
    std::string error;
    d.device = k.backend->openAudio(d.rate, devicePull, error);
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
    const int16_t *block = (const int16_t *)startaddr;
    d.handed.assign(block, block + len / 2);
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
    if (d.device || !d.initialised || !soundHeard())
        return;
    play(nullptr, d.rate / kitFramesPerSecond());
}

bool kitAudioOpenOutput(const std::string &path, std::string &error) {
    Dma &d = dma();
    d.out = std::fopen(path.c_str(), "wb");
    if (!d.out) {
        error = "cannot write sound file '" + hostfile::printable(path) + "'";
        return false;
    }
    writeWavHeader(d.out, d.rate, 0);
    return true;
}

void kitAudioClose() {
    Dma &d = dma();
    KitRun &k = kit();
    if (d.device && k.backend) {
        k.backend->closeAudio();
        d.device = false;
    }
    std::lock_guard<std::recursive_mutex> guard(d.lock);
    if (d.out) {
        // The sizes are known now.
        std::fseek(d.out, 0, SEEK_SET);
        writeWavHeader(d.out, d.rate, d.outFrames);
        if (std::fclose(d.out) != 0)
            std::fprintf(stderr, "quenora: cannot write sound file '%s'\n",
                         hostfile::printable(k.opts.audioOut).c_str());
        d.out = nullptr;
    }
}

void HOST_PlayAudio(int count, std::vector<int16_t> *played) {
    std::vector<int16_t> frames((size_t)count * 2);
    play(frames.data(), count);
    if (played)
        played->insert(played->end(), frames.begin(), frames.end());
}
