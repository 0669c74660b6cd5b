// Font images as the game builds its two fonts from them: the input is the file "fuzz.png" in
// the host folder, made into the large font (64 x 48 cells, widths marked in yellow) and the
// small one (48 x 32, widths marked in yellow or white).
#include "fuzz_support.h"
#include "pictures_support.h"
#include "res/font.h"

#include <cstddef>
#include <cstdint>

namespace {

struct FontCut {
    int width, height, useWhite;
};
// clang-format off
const FontCut kFonts[] = {
    {64, 48, 0}, // resources/beastwars.png
    {48, 32, 1}, // resources/helmet.png
};
// clang-format on
const int kGlyphs = 96;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::startHeadlessGame();
    return 0;
}

// Mutations keep the chunks' CRCs right.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize,
                                          unsigned int) {
    return fuzz::mutatePng(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::writeInput("fuzz.png", data, size);
    for (const FontCut &c : kFonts) {
        Font font("fuzz.png", c.width, c.height, rgb_color_t{255, 255, 255, 128}, c.useWhite);
        pictures::freeTiles(font.font, kGlyphs);
    }
    return 0;
}
