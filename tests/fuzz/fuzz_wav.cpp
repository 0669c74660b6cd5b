// WAV files as the game reads them: the input is the file "fuzz.wav" in the host folder. Its
// header is checked by openWave and the stream read to its end; then the mixer loads it as a
// preloaded effect and as a streamed piece (converted to 48 kHz stereo on the way) and plays
// each through.
#include "audio/audio.h"
#include "fuzz_support.h"
#include "res/rom.h"
#include "res/waveformat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startHeadlessGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::writeInput("fuzz.wav", data, size);
    wave_format_ex_t format;
    int samples = 0;
    rom_stream_t *fin = openWave("fuzz.wav", &format, &samples);
    if (!fin)
        return 0; // the mixer stops at the same place
    static unsigned char block[AUDIO_BLOCK_SIZE];
    while (rom_read(fin, block, sizeof block) > 0) {
    }
    rom_close(fin);
    fuzz::playSound("fuzz.wav", 1);
    fuzz::playSound("fuzz.wav", 0);
    return 0;
}
