// The sound loaders' sample conversion: 16-bit little-endian WAV samples into the machine's
// order and into stereo, any rate into the mixer's 48 kHz (libsoxr, without dither so that every
// run gives the same samples), and the converter a streamed sound reads through.
#pragma once

#include "audio.h"
#include "mp3loader.h"

#include <soxr.h>

#include <cstddef>
#include <cstdint>

// WAV samples, stored little-endian, into the machine's order, in place.
void wavToMachineOrder(unsigned char *bytes, int count);

// FRAMES sample frames of 16-bit little-endian samples with CHANNELS channels into stereo
// frames in the machine's order.
void wavToStereo(const unsigned char *in, int frames, int channels, int16_t *out);

// Stereo frames at RATE into a new heap block of stereo frames at 48 kHz; null when the
// resampler fails or memory is short.
unsigned char *resampleAll(const int16_t *in, size_t frames, int rate, size_t *outFrames,
                           const char *filename);

// The rate of the frame FD decoded last. mp3_getSamplerate tells the first frame's; an MP3
// whose later frames have another rate would play them at the first one's pitch.
int lastFrameRate(mp3_stream_t *fd);

// The line for an MP3 whose frames change their sample rate from FROM to TO: it plays up to there.
void refuseRateChange(const sound_t *effect, int from, int to);

// A streamed source turned into stereo at 48 kHz on the way to the mixer.
struct sound_converter {
    static const int kMaxFrames = AUDIO_BLOCK_SIZE / 4; // the largest read the mixer makes
    static const int kChunk = 1152;                     // frames asked of the source at a time

    sound_t *sound = nullptr;
    bool isMp3 = false;
    int rate = 0;     // the source's rate; 0 for an MP3 until its first frame is decoded
    int channels = 2; // WAV: 1 or 2
    int wavTotal = 0; // WAV: sample bytes of the data chunk
    int wavLeft = 0;  // WAV: sample bytes still to read
    bool passthrough = false;
    bool refused = false; // an MP3 whose rate changed: it plays no more
    soxr_t soxr = nullptr;
    int16_t input[2 * kMaxFrames]; // source frames for the resampler, at the source's rate
    int pending = 0;               // frames of input read ahead and not yet handed over
    unsigned char raw[4 * kChunk];

    ~sound_converter() {
        if (soxr)
            soxr_delete(soxr);
    }

    // Up to BYTES bytes from the MP3; -1 at its end, and from where its rate changes on (with
    // a line, once).
    int readMp3(void *out, int bytes);

    // Up to FRAMES stereo frames from the source; 0 at its end.
    int readSource(int16_t *out, int frames);

    // The resampler's input: what was read ahead, else up to REQUESTED frames of the source.
    static size_t supply(void *state, soxr_in_t *data, size_t requested);

    // A resampler from rate to 48 kHz reading through supply; false, with a line, when libsoxr
    // refuses.
    bool startResampler();

    // Back to the start of the source (which the caller has rewound or reopened).
    void reset();

    // SIZE bytes of stereo at 48 kHz, fewer at the end of the source; 0 or less at its end.
    int read(unsigned char *buffer, int size);
};
