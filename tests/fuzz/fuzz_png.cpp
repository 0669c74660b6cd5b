// PNG images as the game loads its tile sets. The first five bytes say how load_tiles cuts the
// image, each a signed byte as its int arguments take them: tiles, tile width, tile height,
// texture width, texture height (0 or less: the tile's size rounded up to whole 4 x 4 blocks).
// The rest is the file "fuzz.png" in the host folder, decoded by loadPng and, when that
// succeeds, cut by load_tiles (which decodes it again). The seeds are the game's pictures with
// the cuts the game makes of them.
#include "fuzz_support.h"
#include "pictures_support.h"
#include "res/pngloader.h"
#include "res/tiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const size_t kCutBytes = 5;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startHeadlessGame();
    return 0;
}

// Mutations keep the chunks' CRCs right.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int) {
    return fuzz::mutatePng(data, size, maxSize, kCutBytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kCutBytes)
        return 0;
    const int8_t *cut = (const int8_t *)data;
    fuzz::writeInput("fuzz.png", data + kCutBytes, size - kCutBytes);
    uint16_t width, height, depth;
    uint32_t *texels = loadPng("fuzz.png", &width, &height, &depth);
    if (!texels)
        return 0; // load_tiles would stop at the same place
    std::free(texels);
    pictures::freeTiles(load_tiles("fuzz.png", cut[0], cut[1], cut[2], cut[3], cut[4]), cut[0]);
    return 0;
}
