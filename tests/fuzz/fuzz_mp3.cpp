// MP3 files as the game reads them: the input is "sound/music.mp3" in the host folder, where a
// player's own music goes. The mixer loads it as a preloaded effect (the whole stream decoded
// through mp3_read at once, then resampled to 48 kHz) and as a streamed piece (decoded a block
// at a time, converted on the way) and plays each through. Files from the host folder are read
// ahead by the loader thread, so both meet it.
//
// Inputs stay below the loader's buffer (make fuzz passes -max_len), so that the loader reads
// each in one go and an execution stays short.
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startHeadlessGame();
    fuzz::workDir().makeDir("sound");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::writeInput("sound/music.mp3", data, size);
    fuzz::playSound("sound/music.mp3", 1);
    fuzz::playSound("sound/music.mp3", 0);
    return 0;
}
