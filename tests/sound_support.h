// Helpers shared by the sound tests: WAV files written on the spot (into a support::HostDir),
// sounds loaded from the host folder and the built-in sounds decoded whole.
#pragma once

#include "audio/audio.h"
#include "audio/mp3loader.h"
#include "kit/ogc.h"
#include "support/bytes.h"
#include "support/hostdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace snd {

using Samples = std::vector<int16_t>;

// The bytes of a WAV file: RIFF header, a format chunk of FMTSIZE bytes (16 or 18), an
// optional chunk between it and the data chunk, then the data chunk.
struct WavFile {
    int tag = 1, channels = 2, rate = 48000, bits = 16;
    int fmtSize = 16;
    uint16_t cbSize = 0;
    std::string extension; // the format chunk's bytes after cbSize (the rest are zeros)
    std::string between;   // a whole chunk placed before "data"
    std::string data;      // the sample bytes
};

// The bytes of an extensible format chunk (tag 0xFFFE) after cbSize: the valid bits, the channel
// mask and the sub-format GUID, CODE followed by the standard GUID's tail unless TAIL says
// otherwise. A PCM file as many tools write it has code 1 and the standard tail.
inline std::string formatExtension(uint16_t code,
                                   const char *tail = "\x00\x00\x00\x00\x10\x00\x80\x00"
                                                      "\x00\xaa\x00\x38\x9b\x71") {
    std::string s;
    support::putLE16(s, 16);
    support::putLE32(s, 3);
    support::putLE16(s, code);
    return s + std::string(tail, 14);
}

inline std::string wavBytes(const WavFile &w) {
    std::string s = "RIFF";
    support::putLE32(s, (uint32_t)(4 + 8 + w.fmtSize + w.between.size() + 8 + w.data.size()));
    s += "WAVEfmt ";
    support::putLE32(s, (uint32_t)w.fmtSize);
    support::putLE16(s, (uint16_t)w.tag);
    support::putLE16(s, (uint16_t)w.channels);
    support::putLE32(s, (uint32_t)w.rate);
    support::putLE32(s, (uint32_t)(w.rate * w.channels * w.bits / 8));
    support::putLE16(s, (uint16_t)(w.channels * w.bits / 8));
    support::putLE16(s, (uint16_t)w.bits);
    if (w.fmtSize >= 18)
        support::putLE16(s, w.cbSize);
    s += w.extension;
    for (int i = 18 + (int)w.extension.size(); i < w.fmtSize; i++)
        s += '\0';
    s += w.between;
    s += "data";
    support::putLE32(s, (uint32_t)w.data.size());
    s += w.data;
    return s;
}

inline std::string sampleBytes(const Samples &samples) {
    std::string s;
    for (int16_t v : samples)
        support::putLE16(s, (uint16_t)v);
    return s;
}

// A 48 kHz 16-bit stereo WAV file of these sample values.
inline std::string stereoWav(const Samples &values) {
    WavFile w;
    w.data = sampleBytes(values);
    return wavBytes(w);
}

// Sample values START, START + 1, ...: in a ramp, a value tells where in the sound it is.
inline Samples ramp(int count, int start = 0) {
    Samples v;
    for (int i = 0; i < count; i++)
        v.push_back((int16_t)(start + i));
    return v;
}

// Starts the DMA through the kit with the game's interrupt, from the first hand-over of the
// two output blocks: one block mixed, then taken by the interrupt.
inline void startDma() {
    writeAudioBuffer = 0;
    readAudioBuffer = 1;
    AUDIO_RegisterDMACallback(audioDataTransferCallback);
    playAudio();
    audioDataTransferCallback();
}

// Stops it and takes the interrupt away again.
inline void stopDma() {
    AUDIO_StopDMA();
    AUDIO_RegisterDMACallback(nullptr);
}

// A sound of the host folder, loaded; unloaded again at the end of the test.
struct TestSound {
    sound_t s{};
    TestSound(const std::string &name, int loadData, int volume = 1) {
        std::snprintf(s.filename, sizeof s.filename, "%s", name.c_str());
        s.loadData = loadData;
        s.volume = volume;
    }
    ~TestSound() { unloadSound(&s); }
    // Loads it; returns what loadSound printed.
    std::string load() {
        testing::internal::CaptureStdout();
        loadSound(&s);
        return testing::internal::GetCapturedStdout();
    }
};

// Reads the whole sound through readData in pieces of PIECE bytes, as samples.
inline Samples readAll(sound_t *s, int piece = AUDIO_BLOCK_SIZE) {
    play_t node{s, 0, nullptr};
    Samples out;
    std::vector<unsigned char> buf((size_t)piece);
    for (;;) {
        int r = readData(&node, buf.data(), piece);
        if (r <= 0)
            break;
        const int16_t *v = (const int16_t *)buf.data();
        out.insert(out.end(), v, v + r / 2);
    }
    return out;
}

// Built-in effects: 48 kHz MPEG-1 Layer III at a constant bit rate, so every frame has the
// same length and gives 1152 sample frames.
struct Mp3File {
    const char *name;
    int frameBytes;
    int channels;
};
inline const Mp3File sonar{"sound/sonarbeep.mp3", 384, 2};
inline const Mp3File explosion{"sound/explosion.mp3", 192, 1};

inline int framesOf(const Mp3File &f) {
    return (int)support::builtinBytes(f.name).size() / f.frameBytes;
}

// The file's bytes TIMES over: a longer stream of the same frames.
inline std::string repeated(const Mp3File &f, int times) {
    std::string one = support::builtinBytes(f.name), all;
    for (int i = 0; i < times; i++)
        all += one;
    return all;
}

// The whole file decoded through mp3_read in pieces of PIECE bytes, from fresh dither
// states; what mp3_read printed goes to LOG.
inline Samples decodeAll(const char *name, int piece = 4992, std::string *log = nullptr) {
    left_dither = audio_dither{};
    right_dither = audio_dither{};
    testing::internal::CaptureStdout();
    Samples out;
    if (mp3_stream_t *fd = mp3_open(name)) {
        std::vector<unsigned char> buf((size_t)piece);
        for (int r; (r = mp3_read(fd, buf.data(), piece)) > 0;) {
            const int16_t *v = (const int16_t *)buf.data();
            out.insert(out.end(), v, v + r / 2);
        }
        mp3_close(fd);
    }
    std::string printed = testing::internal::GetCapturedStdout();
    if (log)
        *log = printed;
    return out;
}

// ---------------------------------------------------------------- what music files carry

// An ID3v2 tag holding BODY, with a footer when asked.
inline std::string id3v2Tag(const std::string &body, bool footer = false) {
    std::string tag = "ID3";
    tag += footer ? std::string("\x04\x00\x10", 3) : std::string("\x03\x00\x00", 3);
    const size_t n = body.size();
    for (int shift : {21, 14, 7, 0})
        tag += (char)((n >> shift) & 0x7F);
    tag += body;
    if (footer)
        tag += "3DI" + tag.substr(3, 7);
    return tag;
}

// BYTES of noise; with SYNCS, with the frame sync byte every 97 bytes, so that the decoder
// finds plenty of false frames, else without any.
inline std::string noise(size_t bytes, bool syncs) {
    std::string art(bytes, '\0');
    unsigned long state = 7;
    for (size_t i = 0; i < bytes; i++) {
        state = prng(state);
        unsigned char b = (unsigned char)(state >> 24);
        art[i] = (char)(syncs && i % 97 == 0 ? 0xFF : b == 0xFF ? 0xFE : b);
    }
    return art;
}

// What cover art is to the decoder: noise full of false frames.
inline std::string coverArt(size_t bytes) {
    return noise(bytes, true);
}

} // namespace snd
