// RIFF WAVE headers: checks the header of a sound file and leaves it open at its samples.
#pragma once

#include "rom.h"

#include <cstdint>

// The format chunk's first 18 bytes, as numbers (the file stores them little-endian).
typedef struct wave_format_ex {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize; // meaningless when the format chunk is only 16 bytes long
    // For WAVE_FORMAT_EXTENSIBLE, the format its sub-format GUID names when that GUID is one of
    // the standard ones (the format, then -0000-0010-8000-00aa00389b71); otherwise 0.
    uint16_t subFormat;
} wave_format_ex_t;

// The file's first 20 bytes: the RIFF header and the id and size of the format chunk.
typedef struct wave_head {
    char ckid[4];
    uint32_t cksize;
    char fccType[4];
    char fmt_[4];
    uint32_t dwDataOffset; // the format chunk's size; the next chunk starts 20 bytes later
} wave_head_t;

// The header of the chunk that must follow the format chunk.
typedef struct wave_data_head {
    char data[4];
    uint32_t data1; // sample bytes that follow
} wave_data_head_t;

enum { WAVE_FORMAT_PCM = 1, WAVE_FORMAT_EXTENSIBLE = 0xFFFE };

extern "C" {
// Opens FILENAME through the built-in file table and checks its header. Returns the handle
// positioned at the first sample byte, with the format in *format and the sample data's size
// in *filesize, or prints one line and returns null. Only the data chunk may follow the
// format chunk; the format itself is not judged here. A data chunk of 2^31 bytes or more gives
// INT_MAX, as much as an int holds.
rom_stream_t *openWave(const char *filename, wave_format_ex_t *format, int *filesize);
}
