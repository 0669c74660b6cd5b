// MP3 streams decoded with libmad into the mixer's format: signed 16-bit samples, two
// channels interleaved, in the machine's byte order, quantised with noise-shaped dither.
#pragma once

#include "res/rom.h"

#include <mad.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

enum {
    MP3_INPUT_SIZE = 20480,
    MP3_OUTPUT_SIZE = 16384,
    MP3_LOADER_SIZE = 24576,
};

// The most input without a frame one mp3_read decodes through before it gives up for now.
constexpr int kMp3JunkPerRead = 2 * MP3_INPUT_SIZE;

typedef struct mp3_stream {
    struct mad_stream Stream;
    struct mad_frame Frame;
    struct mad_synth Synth;
    // Room behind the input for the zero bytes libmad needs after a file's last frame.
    unsigned char inputBuffer[MP3_INPUT_SIZE + MAD_BUFFER_GUARD];
    unsigned char outputBuffer[MP3_OUTPUT_SIZE];
    int outputPos;
    std::string name;           // as mp3_open was given it, for messages
    rom_stream_t *fin;          // null once the file is used up
    long dataLeft;              // bytes of frames still to read: the file less its tags
    int fast;                   // the file lies in memory and is read directly
    long fileLength;            // bytes in the file, measured before any loader reads it
    int samplerate;             // of the frames decoded so far; 0 before the first
    const unsigned char *guard; // the zeros behind the file's last byte, once handed over
    int errorsSeen;             // recoverable errors met; the first is printed, the rest counted

    // Read-ahead for files that are not in memory. The loader thread appends behind
    // loaderPos, the reader takes from the front; loaderLock keeps them apart, and loaderWake
    // wakes the loader when the reader waits for it, and the reader when bytes come.
    unsigned char loaderBuffer[MP3_LOADER_SIZE];
    unsigned char loaderStaging[MP3_LOADER_SIZE]; // the loader's file reads land here first
    int loaderPos;
    int loadFinished; // the loader has stopped and no longer touches the stream
    int loaderStarted;
    int readerWaiting;           // the reader waits for the loader (under loaderLock)
    std::atomic<int> stopLoader; // asked to stop before the end of the file
    std::mutex loaderLock;
    std::condition_variable loaderWake;
} mp3_stream_t;

// The quantiser's state for one output channel.
typedef struct audio_dither {
    mad_fixed_t error[3]; // the last three quantisation errors
    mad_fixed_t random;   // the random generator's last value
} audio_dither;

extern "C" {
// Opens FILENAME through the built-in file table. Null, after one line, when it cannot be
// opened; null without a line when memory is short.
mp3_stream_t *mp3_open(const char *filename);

// Delivers up to SIZE bytes of samples. Only the last piece of a stream is shorter; after
// it, and on an error, the result is -1. A SIZE of 0 or less gives 0. Input that holds no frame
// costs one call at most kMp3JunkPerRead bytes of it: past that the call gives up and delivers
// silence for what it could not decode, and the next call goes on from there.
int mp3_read(mp3_stream_t *fd, void *buffer, int size);

// An estimate of the decoded length in bytes: 12 times the file's length, less 6143. Close
// for 128 kbit/s stereo at 48 kHz, short for lower bit rates.
int mp3_getFilesize(mp3_stream_t *fd);

// The sample rate of the decoded frames, or 0 before the first frame is decoded.
int mp3_getSamplerate(mp3_stream_t *fd);

// Stops the stream's loader, if any, closes the file and frees the stream.
void mp3_close(mp3_stream_t *fd);

// One frame's samples into sample frames at BUFFER; a mono frame fills both channels.
void convertToPCM(struct mad_pcm *pcm, short *buffer);

// Rounds one of libmad's fixed-point samples to BITS bits with noise shaping and dither.
short audio_linear_dither(unsigned int bits, mad_fixed_t sample, audio_dither *dither);

// The dither's random generator: state * 0x0019660D + 0x3C6EF35F, modulo 2^32.
unsigned long prng(unsigned long state);
}

// The two channels' quantiser states, shared by every stream.
extern audio_dither left_dither, right_dither;
