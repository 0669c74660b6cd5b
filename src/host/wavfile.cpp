/*
 * Streams sound to disk behind a fixed-size header. Opening writes that header with no frames and
 * resets the count, adding appends samples and counts their frames, and finishing seeks back to
 * overwrite the same bytes with the real sizes.
 */
#include "wavfile.h"

#include "hostfile.h"

namespace {

// Writes the low byte first whatever the host's own byte order.
void put16(FILE *f, uint16_t v) {
    std::fputc(v & 0xff, f);
    std::fputc(v >> 8, f);
}

void put32(FILE *f, uint32_t v) {
    put16(f, (uint16_t)(v & 0xffff));
    put16(f, (uint16_t)(v >> 16));
}

// A 44-byte header of a 16-bit stereo PCM file holding FRAMES sample frames.
void writeHeader(FILE *f, int rate, long frames) {
    // 100 frames give 400 data bytes and a RIFF size of 436, which leaves out the first 8 bytes.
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

} // namespace

WavFile::~WavFile() {
    if (file_)
        std::fclose(file_);
}

bool WavFile::open(const std::string &path, int rate, std::string &error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write sound file '" + hostfile::printable(path) + "'";
        return false;
    }
    path_ = path;
    frames_ = 0;
    writeHeader(file_, rate, 0);
    return true;
}

void WavFile::add(const int16_t *samples, size_t count) {
    if (!file_)
        return;
    // Compared in frames, cut in samples: with room for 2 frames, a count of 6 becomes 4. Later
    // calls get 0 and return without repeating the message.
    if ((long)(count / 2) > maxFrames_ - frames_) {
        if (frames_ < maxFrames_)
            std::fprintf(stderr,
                         "quenora: sound file '%s' is full at %ld sample frames; the sound after "
                         "that is not written\n",
                         hostfile::printable(path_).c_str(), maxFrames_);
        count = (size_t)(maxFrames_ - frames_) * 2;
        if (count == 0)
            return;
    }
    // Little-endian, as WAV stores them.
    unsigned char bytes[2 * 1024];
    frames_ += (long)(count / 2);
    while (count > 0) {
        size_t chunk = count < 1024 ? count : 1024;
        for (size_t i = 0; i < chunk; i++) {
            uint16_t v = samples ? (uint16_t)samples[i] : 0;
            bytes[2 * i] = (unsigned char)(v & 0xff);
            bytes[2 * i + 1] = (unsigned char)(v >> 8);
        }
        std::fwrite(bytes, 2, chunk, file_);
        if (samples)
            samples += chunk;
        count -= chunk;
    }
}

bool WavFile::finish(int rate, std::string &error) {
    if (!file_)
        return true;
    // The sizes are known now.
    std::fseek(file_, 0, SEEK_SET);
    writeHeader(file_, rate, frames_);
    bool ok = std::fclose(file_) == 0;
    // Cleared even on failure, because fclose gives up the stream either way and the destructor
    // would close it again.
    file_ = nullptr;
    if (!ok)
        error = "cannot write sound file '" + hostfile::printable(path_) + "'";
    return ok;
}
