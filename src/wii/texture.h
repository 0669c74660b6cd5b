// The records the picture code shares from the console layer up: a colour, and a tile (a
// small texture of 16-bit RGB5A3 texels in 4 x 4 blocks).
#pragma once

#include "kit/ogc.h"

#include <cstdint>

typedef struct {
    uint8_t r, g, b, a; // a: above 112 opaque, 0 fully transparent
} rgb_color_t;

typedef struct tile {
    const char *name; // the file it was loaded from (the caller's string)
    uint16_t w;       // texture width in texels
    uint16_t h;       // texture height in texels
    uint16_t *b;      // texels in the block layout, 32-byte aligned
    bool initialized; // texture object built (on the first draw)
    GXTexObj tex;
} tile_t;

extern "C" {
// The RGB5A3 texel of a colour: 5 bits a channel when opaque, else 4 and a 3-bit alpha.
uint16_t getNativeColor(rgb_color_t rgb);
// The colour of a texel, its channels widened back to 8 bits (alpha 255 when opaque).
rgb_color_t getRGBColor(uint16_t c);
// Whether a texel's red, green and blue match a colour's to the texel's precision.
int colorCmp(uint16_t c1, rgb_color_t rgb2);
}
