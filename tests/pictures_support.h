// Small image files written by the picture tests (into a support::HostDir, where rom_open
// finds them by their bare names): PNGs of any libpng colour type and BMPs built byte by byte.
// Also the texel of a tile at a position.
#pragma once

#include "support/bytes.h"
#include "wii/gamecubegraphic.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pictures {

// Writes rows of raw samples (packed as libpng expects for the colour type and bit depth).
inline bool writePng(const std::string &path, int w, int h, int colorType, int bitDepth,
                     const std::vector<std::vector<uint8_t>> &rows,
                     const std::vector<png_color> &palette = {},
                     const std::vector<png_byte> &paletteAlpha = {}) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), (int)palette.size());
    if (!paletteAlpha.empty())
        png_set_tRNS(png, info, paletteAlpha.data(), (int)paletteAlpha.size(), nullptr);
    png_write_info(png, info);
    for (const auto &row : rows)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// An 8-bit RGB or RGBA PNG from 0xAARRGGBB pixels, row by row.
inline bool writePixels(const std::string &path, int w, int h, const std::vector<uint32_t> &px,
                        bool alpha) {
    std::vector<std::vector<uint8_t>> rows(h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t p = px[(size_t)y * w + x];
            rows[y].push_back((uint8_t)(p >> 16));
            rows[y].push_back((uint8_t)(p >> 8));
            rows[y].push_back((uint8_t)p);
            if (alpha)
                rows[y].push_back((uint8_t)(p >> 24));
        }
    return writePng(path, w, h, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, 8, rows);
}

// The fields of a BMP file's two headers.
struct BmpHeader {
    char sig[2] = {'B', 'M'};
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bpp = 24;
    uint32_t comp = 0;
    uint32_t dataOffset = 54;
};

// A BMP file: the two headers, then the rows as given (already bottom-up or top-down, with
// their fill bytes) straight after them.
inline std::string bmpBytes(const BmpHeader &s, const std::vector<uint8_t> &data) {
    using support::putLE16;
    using support::putLE32;
    std::string out = {s.sig[0], s.sig[1]};
    putLE32(out, (uint32_t)(54 + data.size()));
    putLE32(out, 0);
    putLE32(out, s.dataOffset);
    putLE32(out, s.headerSize);
    putLE32(out, (uint32_t)s.width);
    putLE32(out, (uint32_t)s.height);
    putLE16(out, s.planes);
    putLE16(out, s.bpp);
    putLE32(out, s.comp);
    for (int i = 0; i < 5; i++)
        putLE32(out, 0);
    return out + std::string(data.begin(), data.end());
}

// Frees a tile set from load_tiles with COUNT tiles (null: nothing).
inline void freeTiles(tile_t *tiles, int count) {
    if (!tiles)
        return;
    for (int i = 0; i < count; i++)
        std::free(tiles[i].b);
    std::free(tiles);
}

// The texel at (X, Y) of a tile.
inline uint16_t texelAt(const tile_t &t, int x, int y) {
    return t.b[getWiiGraphicOffset(x, y, t.w)];
}

} // namespace pictures
