// Tile sets: images cut into small textures of 16-bit RGB5A3 texels in 4 x 4 blocks.
#pragma once

#include "wii/texture.h"

extern "C" {
tile_t *load_tiles(const char *filename, int maxTiles, int tileWidth, int tileHeight, int memWidth,
                   int memHeight);
// Rounds up to a multiple of 4 (the texel block size), despite its name.
int findPowerOf2(int value);
}
