// A 16-bit stereo PCM WAV file written as the sound plays (--audio-out): the header's sizes are
// filled in when it is finished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class WavFile {
  public:
    ~WavFile();
    // Creates PATH with a header for RATE; false with a message when it cannot be written.
    bool open(const std::string &path, int rate, std::string &error);
    bool isOpen() const { return file_ != nullptr; }
    // Appends COUNT samples (stereo, interleaved), or COUNT samples of silence when SAMPLES is
    // null.
    void add(const int16_t *samples, size_t count);
    // Writes the sizes for RATE into the header and closes the file; false with a message when
    // it could not be written whole.
    bool finish(int rate, std::string &error);

  private:
    FILE *file_ = nullptr;
    std::string path_;
    long frames_ = 0;
};
