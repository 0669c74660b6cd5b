#include "tiles.h"

#include <cstdio>

int findPowerOf2(int value) { return (value + 3) & ~3; }

tile_t *load_tiles(const char *filename, int, int, int, int, int) {
    std::printf("Error: Cannot load file \"%s\".\n", filename);
    return nullptr;
}
