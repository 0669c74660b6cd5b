// LAME set up for plain constant-bit-rate frames, its decoder, and a frame walker that
// checks the result.
#include "encode.h"

#include <lame/lame.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace soundgen {

namespace {

// Lets a unique_ptr own the encoder, so every return from encodeMp3, early or not, passes through
// lame_close. unique_ptr skips its deleter for a null pointer, so a failed lame_init closes
// nothing.
struct LameDeleter {
    void operator()(lame_global_flags *gf) const { lame_close(gf); }
};

// Same idea for stdio files. The result of fclose is dropped here, which is why writeFile closes
// by hand on its success path.
struct FileCloser {
    void operator()(FILE *f) const { fclose(f); }
};

// MPEG-1 Layer III bit rates by header index, kbit/s.
const int kBitRates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
// Indexed by the two rate bits of the header; the last index is reserved, and its -1 makes
// frameLength reject the frame.
const int kSampleRates[4] = {44100, 48000, 32000, -1};

// Byte length of the frame whose header starts at `p`, or 0 if it is not MPEG-1 Layer III.
size_t frameLength(const unsigned char *p) {
    // Four readable bytes are needed at `p`, so both callers check for them first. The casts keep
    // the shift by 24 out of signed int.
    const unsigned h = (unsigned)p[0] << 24 | (unsigned)p[1] << 16 | (unsigned)p[2] << 8 | p[3];
    // Sync, MPEG-1 (version bits 11) and Layer III (layer bits 01).
    if ((h & 0xfffe0000u) != 0xfffa0000u)
        return 0;
    // The mask above leaves out bit 16, the CRC flag, so frames with and without a CRC both get
    // this far.
    const int kbps = kBitRates[(h >> 12) & 15];
    const int rate = kSampleRates[(h >> 10) & 3];
    // Index 0 (free format) has no length that can be worked out from the header, and 15 is
    // invalid; both count as no frame.
    if (kbps <= 0 || rate <= 0)
        return 0;
    // 1152 samples are 144 bytes per bit/s over the sample rate, rounded down, plus one byte if
    // the padding bit is set. 128 kbit/s at 48000 Hz gives 384 bytes; at 44100 Hz it gives 417, or
    // 418 when padded.
    return 144 * 1000 * (size_t)kbps / rate + ((h >> 9) & 1);
}

// Swallows the decoder's messages; decodeMp3 learns of failures from return values instead.
void quiet(const char *, va_list) {}

} // namespace

bool encodeMp3(const std::vector<float> &samples, const Mp3Format &format,
               std::vector<unsigned char> &mp3, std::string &error) {
    const int channels = format.channels;
    if (channels != 1 && channels != 2) {
        error = std::to_string(channels) + " channels is not mono or stereo";
        return false;
    }
    // Samples per channel; an odd last sample in stereo input is dropped by the division.
    const size_t frames = samples.size() / channels;
    std::unique_ptr<lame_global_flags, LameDeleter> gf(lame_init());
    if (!gf) {
        error = "lame_init failed";
        return false;
    }
    lame_set_num_channels(gf.get(), channels);
    lame_set_in_samplerate(gf.get(), format.rate);
    // Set explicitly, since LAME may otherwise pick a lower output rate to suit the bit rate.
    lame_set_out_samplerate(gf.get(), format.rate);
    // These modes appear in each frame header as 3 and 1, the values countFrames insists on.
    lame_set_mode(gf.get(), channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(gf.get(), vbr_off);
    lame_set_brate(gf.get(), format.kbps);
    lame_set_quality(gf.get(), 2);
    // Bare frames only: the game's decoder needs no tags, and an Info frame would be decoded
    // as a frame of silence in front of every effect.
    lame_set_bWriteVbrTag(gf.get(), 0);
    lame_set_write_id3tag_automatic(gf.get(), 0);
    // Must follow all the settings above and precede any encoding: LAME checks and applies them
    // here.
    if (lame_init_params(gf.get()) < 0) {
        error = "LAME refused " + std::to_string(format.rate) + " Hz at " +
                std::to_string(format.kbps) + " kbit/s";
        return false;
    }

    std::vector<float> left(frames), right(frames);
    // Splits the interleaved input. For i = 3, stereo reads samples 6 and 7, while mono reads
    // sample 3 into both sides.
    for (size_t i = 0; i < frames; ++i) {
        left[i] = samples[i * channels];
        right[i] = samples[i * channels + channels - 1];
    }
    // LAME's own worst case is 1.25 times the samples plus 7200 bytes; the flush adds at most
    // another 7200.
    mp3.assign(frames + frames / 4 + 2 * 7200, 0);
    // The ieee_float variant takes samples in [-1, 1], not the 16-bit range. It returns the bytes
    // written, which can be 0 while LAME still holds the input, or a negative error.
    const int body = lame_encode_buffer_ieee_float(gf.get(), left.data(), right.data(), (int)frames,
                                                   mp3.data(), (int)mp3.size());
    if (body < 0) {
        error = "LAME encoding failed (" + std::to_string(body) + ")";
        return false;
    }
    // Pushes out the samples LAME still buffers, padded to a whole frame, directly behind the body
    // and within the space left.
    const int tail = lame_encode_flush(gf.get(), mp3.data() + body, (int)mp3.size() - body);
    if (tail < 0) {
        error = "LAME flush failed (" + std::to_string(tail) + ")";
        return false;
    }
    mp3.resize((size_t)body + (size_t)tail);
    return true;
}

bool decodeMp3(const std::vector<unsigned char> &mp3, const Mp3Format &format,
               std::vector<float> &samples, std::string &error) {
    // A plain handle with no owner, so the loop below leaves through `ok` and `break` rather than
    // returning, and hip_decode_exit is reached either way.
    hip_t hip = hip_decode_init();
    if (!hip) {
        error = "hip_decode_init failed";
        return false;
    }
    hip_set_errorf(hip, quiet);
    hip_set_debugf(hip, quiet);
    hip_set_msgf(hip, quiet);
    samples.clear();
    std::vector<unsigned char> frame;
    // One call yields at most one frame, 1152 samples per channel.
    short left[1152 * 2], right[1152 * 2];
    // Appends n samples per channel, scaled so that -32768 becomes -1.0 and 32767 just under 1.0.
    auto take = [&](int n) {
        for (int i = 0; i < n; ++i) {
            samples.push_back(left[i] / 32768.0f);
            if (format.channels == 2)
                samples.push_back(right[i] / 32768.0f);
        }
    };
    bool ok = true;
    size_t pos = 0;
    while (ok && pos + 4 <= mp3.size()) {
        const size_t length = frameLength(&mp3[pos]);
        if (length == 0 || pos + length > mp3.size()) {
            ok = false;
            break;
        }
        // Copied because hip_decode1 wants a non-const pointer and `mp3` is const.
        frame.assign(mp3.begin() + pos, mp3.begin() + pos + length);
        pos += length;
        // One frame in, and whatever it completes out; then drain what it still holds.
        int n = hip_decode1(hip, frame.data(), frame.size(), left, right);
        while (n > 0) {
            take(n);
            n = hip_decode1(hip, nullptr, 0, left, right);
        }
        // 0 means the decoder wants more data, which is normal after the first frame; a negative
        // value is an error and ends the loop.
        ok = n == 0;
    }
    hip_decode_exit(hip);
    if (!ok) {
        error = "LAME could not decode its own frames at byte " + std::to_string(pos);
        return false;
    }
    return true;
}

int countFrames(const std::vector<unsigned char> &mp3, const Mp3Format &format,
                const std::string &name, std::string &error) {
    // Two header bits: 0 is plain stereo, 1 joint, 2 dual channel, 3 mono.
    const unsigned wantMode = format.channels == 1 ? 3 : 1; // mono or joint stereo
    size_t pos = 0;
    int count = 0;
    // `pos` never passes the end, because a frame reaching beyond it is refused below. The
    // subtraction in the next check therefore cannot wrap, and the loop ends only when the last
    // frame stops exactly at the last byte.
    while (pos < mp3.size()) {
        const std::string where =
            name + ": frame " + std::to_string(count) + " at byte " + std::to_string(pos);
        if (mp3.size() - pos < 4) {
            error = where + ": truncated header";
            return -1;
        }
        const unsigned h = (unsigned)mp3[pos] << 24 | (unsigned)mp3[pos + 1] << 16 |
                           (unsigned)mp3[pos + 2] << 8 | mp3[pos + 3];
        const size_t length = frameLength(&mp3[pos]);
        if (length == 0) {
            error = where + ": not an MPEG-1 Layer III frame header";
            return -1;
        }
        const int kbps = kBitRates[(h >> 12) & 15];
        const int rate = kSampleRates[(h >> 10) & 3];
        const unsigned mode = (h >> 6) & 3;
        if (kbps != format.kbps || rate != format.rate || mode != wantMode) {
            error = where + ": " + std::to_string(kbps) + " kbit/s, " + std::to_string(rate) +
                    " Hz, channel mode " + std::to_string(mode) + " is not the format asked for";
            return -1;
        }
        // Comes before the tag test so that its reads stay inside the buffer: the shortest frame
        // the tables allow is 96 bytes, and the tag ends by byte 42.
        if (pos + length > mp3.size()) {
            error = where + ": truncated frame";
            return -1;
        }
        // Such a tag can only be in the first frame. The side information takes 17 bytes in mono
        // and 32 in stereo, and a clear bit 16 means two CRC bytes come before it. Stereo without
        // CRC puts the tag at byte 36, mono at 21.
        if (count == 0) {
            // An Info/Xing frame carries its tag right after the side information.
            const size_t tag = pos + 4 + (mode == 3 ? 17 : 32) + ((h >> 16) & 1 ? 0 : 2);
            if (memcmp(&mp3[tag], "Xing", 4) == 0 || memcmp(&mp3[tag], "Info", 4) == 0) {
                error = name + ": the first frame is an Info/Xing tag, not sound";
                return -1;
            }
        }
        pos += length;
        ++count;
    }
    // Empty input skips the loop, and would otherwise pass as a valid file of 0 frames.
    if (count == 0) {
        error = name + ": no frames";
        return -1;
    }
    return count;
}

bool writeFile(const std::string &path, const std::vector<unsigned char> &bytes,
               std::string &error) {
    // "wb" empties an existing file at once, so a later failure does not leave the old contents in
    // place.
    std::unique_ptr<FILE, FileCloser> f(fopen(path.c_str(), "wb"));
    if (!f) {
        error = path + ": cannot create: " + strerror(errno);
        return false;
    }
    // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
    // release() hands the file over to prevent a second close; after a short fwrite it is not
    // reached, and the unique_ptr closes the file.
    if (fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
        fclose(f.release()) != 0) {
        error = path + ": write failed";
        return false;
    }
    return true;
}

bool readFile(const std::string &path, std::vector<unsigned char> &bytes, std::string &error) {
    std::unique_ptr<FILE, FileCloser> f(fopen(path.c_str(), "rb"));
    if (!f) {
        error = path + ": cannot open: " + strerror(errno);
        return false;
    }
    // Happens only after a successful open, so a missing file leaves the caller's bytes untouched.
    bytes.clear();
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f.get())) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    // After a failure `bytes` keeps the part already read.
    if (ferror(f.get())) {
        error = path + ": read failed";
        return false;
    }
    return true;
}

} // namespace soundgen
