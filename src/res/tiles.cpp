#include "tiles.h"

#include "bmpreader.h"
#include "imagelimits.h"
#include "pngloader.h"
#include "wii/gamecubegraphic.h"
#include "wii/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Texture memory: 32-byte aligned, its size a whole number of alignment units.
uint16_t *allocTexels(size_t bytes) {
    size_t size = (bytes + 31) & ~(size_t)31;
    return (uint16_t *)std::aligned_alloc(32, size ? size : 32);
}

// Turns readbmp's pixel values (plain rows, bit 31 set on opaque pixels, the magenta key
// without it) into texels in the block layout, rows findPowerOf2(width) texels long like
// loadPng's. Releases the pixels.
uint16_t *bmpToTexels(uint32_t *pixels, int width, int height) {
    int rowLength = findPowerOf2(width);
    size_t bytes = (size_t)rowLength * findPowerOf2(height) * 2;
    uint16_t *texels = allocTexels(bytes);
    if (texels) {
        std::memset(texels, 0, bytes);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                uint32_t v = pixels[(size_t)y * width + x];
                rgb_color_t c = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16),
                                 (uint8_t)((v & 0x80000000u) ? 128 : 0)};
                texels[getWiiGraphicOffset(x, y, rowLength)] = getNativeColor(c);
            }
    }
    std::free(pixels);
    return texels;
}

void freeTiles(tile_t *tiles, int count) {
    for (int i = 0; i < count; i++)
        std::free(tiles[i].b);
    std::free(tiles);
}

} // namespace

int findPowerOf2(int value) {
    return (value + 3) & ~3;
}

tile_t *load_tiles(const char *filename, int maxTiles, int tileWidth, int tileHeight, int memWidth,
                   int memHeight) {
    if (memWidth <= 0)
        memWidth = findPowerOf2(tileWidth);
    if (memHeight <= 0)
        memHeight = findPowerOf2(tileHeight);

    const char *dot = std::strrchr(filename, '.');
    if (!dot) {
        std::printf("Error: File \"%s\" cannot be loaded, extension missing.\n", filename);
        return nullptr;
    }
    const char *extension = dot + 1;
    uint16_t width = 0, height = 0, depth = 0;
    uint16_t *image;
    if (std::strcmp(extension, "bmp") == 0) {
        uint32_t *pixels = readbmp(filename, &width, &height, nullptr);
        image = pixels ? bmpToTexels(pixels, width, height) : nullptr;
    } else if (std::strcmp(extension, "png") == 0) {
        image = (uint16_t *)loadPng(filename, &width, &height, &depth);
    } else {
        std::printf("Error: File \"%s\" cannot be loaded, extension \"%s\" is not supported.\n",
                    filename, extension);
        return nullptr;
    }
    // Cells of no size cannot be cut, nor cells or textures larger than any image; treated
    // like an image that does not load.
    const int maxSide = (int)imagelimits::kMaxSide;
    if (!image || tileWidth <= 0 || tileHeight <= 0 || maxTiles <= 0 || tileWidth > maxSide ||
        tileHeight > maxSide || memWidth > maxSide || memHeight > maxSide) {
        std::free(image);
        std::printf("Error: Cannot load file \"%s\".\n", filename);
        return nullptr;
    }
    // Both decoders lay out rows of whole 4 x 4 blocks.
    uint32_t rowLength = (uint32_t)findPowerOf2(width);
    int tiles_per_line = width / tileWidth;
    if (tiles_per_line < 1)
        tiles_per_line = 1;

    tile_t *tiles = (tile_t *)std::calloc((size_t)maxTiles, sizeof(tile_t));
    if (!tiles) {
        std::printf("Error: out of memory while loading \"%s\".\n", filename);
        std::free(image);
        return nullptr;
    }
    // The block layout fills whole 4 x 4 blocks: a texture of one or two rows still takes
    // four, so the buffer is sized by whole blocks where that is more.
    size_t texels = (size_t)memWidth * memHeight;
    size_t bytes = texels * 4 < 512 ? 512 : texels * 4;
    size_t wholeBlocks = (size_t)findPowerOf2(memWidth) * findPowerOf2(memHeight) * 2;
    if (bytes < wholeBlocks)
        bytes = wholeBlocks;
    for (int i = 0; i < maxTiles; i++) {
        tile_t &t = tiles[i];
        t.b = allocTexels(bytes);
        if (!t.b) {
            std::printf("memWidth %d memHeight %d\n", memWidth, memHeight);
            std::printf("Error: Cannot load file \"%s\".\n", filename);
            std::free(image);
            freeTiles(tiles, i);
            return nullptr;
        }
        std::memset(t.b, 0, bytes);
        int row = i / tiles_per_line;
        int column = i % tiles_per_line;
        for (int y = 0; y < memHeight; y++) {
            int sy = row * tileHeight + y;
            for (int x = 0; x < memWidth; x++) {
                int sx = column * tileWidth + x;
                // Outside the cell, and for cells that run off the image, the texel is empty.
                uint16_t texel = 0x0000;
                if (x < tileWidth && y < tileHeight && sx < width && sy < height)
                    texel = image[getWiiGraphicOffset(sx, sy, rowLength)];
                t.b[getWiiGraphicOffset(x, y, memWidth)] = texel;
            }
        }
        t.name = filename;
        t.w = (uint16_t)memWidth;
        t.h = (uint16_t)memHeight;
        t.initialized = false;
    }
    std::free(image);
    return tiles;
}
