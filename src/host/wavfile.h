// A 16-bit stereo PCM WAV file written as the sound plays (--audio-out): the header's sizes are
// filled in when it is finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class WavFile {
  public:
    // The most sample frames a file can hold: its RIFF size, 36 + 4 per frame, is 32 bits (about
    // 6 h 12 min at 48 kHz).
    static const long kMaxFrames = (0xFFFFFFFFL - 36) / 4;

    // A writer that stops at MAXFRAMES sample frames (fewer only in tests).
    explicit WavFile(long maxFrames = kMaxFrames) : maxFrames_(maxFrames) {}
    ~WavFile();
    // Creates PATH with a header for RATE; false with a message when it cannot be written.
    bool open(const std::string &path, int rate, std::string &error);
    bool isOpen() const { return file_ != nullptr; }
    // Appends COUNT samples (stereo, interleaved), or COUNT samples of silence when SAMPLES is
    // null. At the most frames a file holds it writes no more, and says so in one line on
    // stderr; the file stays valid.
    void add(const int16_t *samples, size_t count);
    // Writes the sizes for RATE into the header and closes the file; false with a message when
    // it could not be written whole.
    bool finish(int rate, std::string &error);

  private:
    FILE *file_ = nullptr;
    std::string path_;
    long frames_ = 0;
    long maxFrames_;
};
