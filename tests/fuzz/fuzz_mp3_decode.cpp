// MP3 decoding alone: the input is "sound/music.mp3" (the end-to-end fuzz_mp3's input, the same
// seeds), held in memory, so that mp3_open reads it directly and starts no loader thread.
// mp3_read decodes it to the end of its stream in the preloading mixer's pieces, without the
// mixer, its resampling or a headless game; an execution costs the decoding alone.
#include "audio/mp3loader.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const int kPiece = 3840; // what loadSound asks for at a time when it preloads
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::MemoryFile file("sound/music.mp3", data, size);
    mp3_stream_t *stream = mp3_open("sound/music.mp3");
    if (!stream)
        return 0;
    if (stream->loaderStarted || !stream->fast)
        std::abort(); // a file in memory is read directly
    static unsigned char piece[kPiece];
    while (mp3_read(stream, piece, sizeof piece) > 0) {
    }
    mp3_getSamplerate(stream);
    mp3_close(stream);
    return 0;
}
