// WAV headers alone: the input is "fuzz.wav" (the end-to-end fuzz_wav's input, the same seeds),
// held in memory. openWave checks its header, and what it leaves open is read to its end;
// neither the mixer nor a headless game takes part.
#include "audio/audio.h"
#include "fuzz_support.h"
#include "res/waveformat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::MemoryFile file("fuzz.wav", data, size);
    wave_format_ex_t format;
    int samples = 0;
    rom_stream_t *fin = openWave("fuzz.wav", &format, &samples);
    if (!fin)
        return 0;
    // openWave leaves the stream at the first sample byte, behind the 28-byte header at least.
    if (rom_tell(fin) < 28 || rom_tell(fin) > (long)size)
        std::abort();
    static unsigned char block[AUDIO_BLOCK_SIZE];
    while (rom_read(fin, block, sizeof block) > 0) {
    }
    rom_close(fin);
    return 0;
}
