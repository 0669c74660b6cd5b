// PNG decoding alone: the input is fuzz_png's (five bytes of the cut, unused here, then
// "fuzz.png"; the same seeds, and a finding replays in fuzz_png), the image held in memory.
// loadPng decodes it into texels; load_tiles and a headless game take no part.
#include "fuzz_support.h"
#include "res/pngloader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const size_t kCutBytes = 5;
} // namespace

// Mutations keep the chunks' CRCs right.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int) {
    return fuzz::mutatePng(data, size, maxSize, kCutBytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kCutBytes)
        return 0;
    fuzz::MemoryFile file("fuzz.png", data + kCutBytes, size - kCutBytes);
    uint16_t width, height, depth;
    uint32_t *texels = loadPng("fuzz.png", &width, &height, &depth);
    if (!texels)
        return 0;
    if (width == 0 || height == 0 || (depth != 3 && depth != 4))
        std::abort(); // an image loadPng says it cannot give
    std::free(texels);
    return 0;
}
