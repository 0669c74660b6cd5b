// MP3 files for the game: MPEG-1 Layer III at a constant bit rate, made and read back with
// LAME.
#pragma once

#include <string>
#include <vector>

namespace soundgen {

struct Mp3Format {
    int rate;     // samples per second, in and out (LAME never resamples)
    int channels; // 1 = mono, 2 = joint stereo
    int kbps;     // constant bit rate
};

// Encodes `samples` (interleaved when stereo, each within [-1, 1]) into bare audio frames: no
// ID3 tag and no Info/Xing frame, so the first byte is a frame sync and every frame holds
// sound. On failure returns false and sets `error` to one line.
bool encodeMp3(const std::vector<float> &samples, const Mp3Format &format,
               std::vector<unsigned char> &mp3, std::string &error);

// Decodes frames from encodeMp3 with LAME's own decoder, as a player hears them: the
// encoder's delay in front, the padding behind. Samples are interleaved when stereo.
bool decodeMp3(const std::vector<unsigned char> &mp3, const Mp3Format &format,
               std::vector<float> &samples, std::string &error);

// Walks the frame headers and checks that every frame matches `format` and that nothing
// else (tag, Info frame, junk) is there. Returns the number of frames, or -1 with `error`
// set; `name` says where in the message.
int countFrames(const std::vector<unsigned char> &mp3, const Mp3Format &format,
                const std::string &name, std::string &error);

bool writeFile(const std::string &path, const std::vector<unsigned char> &bytes,
               std::string &error);
bool readFile(const std::string &path, std::vector<unsigned char> &bytes, std::string &error);

} // namespace soundgen
