/*
 * Parses the opening of a sound file in three reads: 20 bytes of ids and sizes, 18 bytes of
 * format, then the header of the chunk after the format chunk. Numbers are assembled from raw
 * bytes, so neither the machine's byte order nor struct padding matters. On success the caller
 * owns the open stream; each failure after opening closes it first.
 */
#include "waveformat.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The bytes 0x44 0xAC give 0xAC44, which is 44100.
uint16_t le16(const unsigned char *p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would shift
// into the sign bit.
uint32_t le32(const unsigned char *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The message is itself the printf format, so it must hold exactly one %s, for the file name.
rom_stream_t *fail(rom_stream_t *fin, const char *message, const char *filename) {
    rom_close(fin);
    std::printf(message, filename);
    return nullptr;
}

} // namespace

rom_stream_t *openWave(const char *filename, wave_format_ex_t *format, int *filesize) {
    rom_stream_t *fin = rom_open(filename, "rb");
    if (!fin) {
        std::printf("Error: Failed to open \"%s\".\n", filename);
        return nullptr;
    }

    unsigned char raw[20];
    if (rom_read(fin, raw, 20) != 20)
        return fail(fin, "Error: Failed to read header of \"%s\".\n", filename);
    wave_head_t head;
    std::memcpy(head.ckid, raw, 4);
    head.cksize = le32(raw + 4);
    std::memcpy(head.fccType, raw + 8, 4);
    std::memcpy(head.fmt_, raw + 12, 4);
    head.dwDataOffset = le32(raw + 16);
    if (std::memcmp(head.ckid, "RIFF", 4) != 0)
        return fail(fin, "Error: File \"%s\" is not a RIFF file.\n", filename);
    if (std::memcmp(head.fccType, "WAVE", 4) != 0)
        return fail(fin, "Error: File \"%s\" is not a WAVE file.\n", filename);
    if (std::memcmp(head.fmt_, "fmt ", 4) != 0)
        return fail(fin, "Error: File \"%s\" is not in wave format.\n", filename);

    // 18 bytes whatever the chunk's size: a 16-byte chunk lends cbSize from the next chunk.
    if (rom_read(fin, raw, 18) != 18)
        return fail(fin, "Error: Cannot read format of file \"%s\".\n", filename);
    // From here the caller's *format is overwritten, even if a later check fails and null is
    // returned.
    format->wFormatTag = le16(raw);
    format->nChannels = le16(raw + 2);
    format->nSamplesPerSec = le32(raw + 4);
    format->nAvgBytesPerSec = le32(raw + 8);
    format->nBlockAlign = le16(raw + 12);
    format->wBitsPerSample = le16(raw + 14);
    format->cbSize = le16(raw + 16);
    format->subFormat = 0;
    // After cbSize: the valid bits, the channel mask, then the sub-format's GUID.
    unsigned char extension[22];
    // The 18 bytes already read plus these 22 make the 40 the chunk must hold. A short read only
    // leaves subFormat at 0.
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && head.dwDataOffset >= 40 &&
        rom_read(fin, extension, sizeof extension) == sizeof extension) {
        static const unsigned char standard[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
        // The GUID starts at offset 6. Its first two bytes are the format, so 01 00 gives
        // WAVE_FORMAT_PCM, and the other 14 must match the standard tail.
        if (std::memcmp(extension + 8, standard, sizeof standard) == 0)
            format->subFormat = le16(extension + 6);
    }

    // The seek's own result does not matter: a failed seek shows as a missing data header.
    long dataOffset = (long)head.dwDataOffset + 20;
    // Absolute, so it does not matter how much was read above: a 16-byte format chunk puts the
    // data header at 36, two bytes back from the 38 already consumed.
    rom_seek(fin, (int)dataOffset, SEEK_SET);
    wave_data_head_t data;
    if (dataOffset > 0x7fffffffL || rom_read(fin, raw, 8) != 8 ||
        std::memcmp(raw, "data", 4) != 0) {
        rom_close(fin);
        std::printf("Error: Reading file \"%s\" no data at offset %ld.\n", filename, dataOffset);
        return nullptr;
    }
    std::memcpy(data.data, raw, 4);
    data.data1 = le32(raw + 4);
    *filesize = data.data1 > (uint32_t)INT_MAX ? INT_MAX : (int)data.data1;
    return fin;
}
