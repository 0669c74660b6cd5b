// BMP images as load_tiles reads them. The first five bytes say how load_tiles cuts the image,
// each a signed byte as its int arguments take them: tiles, tile width, tile height, texture
// width, texture height (0 or less: the tile's size rounded up to whole 4 x 4 blocks). The rest
// is the file "fuzz.bmp" in the host folder, read by readbmp and, when that succeeds, cut by
// load_tiles (which reads it again).
#include "fuzz_support.h"
#include "pictures_support.h"
#include "res/bmpreader.h"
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < kCutBytes)
        return 0;
    const int8_t *cut = (const int8_t *)data;
    fuzz::writeInput("fuzz.bmp", data + kCutBytes, size - kCutBytes);
    uint16_t width, height;
    uint32_t *pixels = readbmp("fuzz.bmp", &width, &height, nullptr);
    if (!pixels)
        return 0; // load_tiles would stop at the same place
    std::free(pixels);
    pictures::freeTiles(load_tiles("fuzz.bmp", cut[0], cut[1], cut[2], cut[3], cut[4]), cut[0]);
    return 0;
}
