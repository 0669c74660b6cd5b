// Small image files written by the picture tests: PNGs of any libpng colour type and BMPs
// built byte by byte, in a scratch folder that names under "host:" open in.
#pragma once

#include "kit/host.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pictures {

// A scratch folder, removed with its files when the test ends; rom_open finds its files by
// their bare names.
class ScratchDir {
  public:
    ScratchDir() {
        char tmpl[] = "/tmp/quenora-pictures-XXXXXX";
        dir_ = mkdtemp(tmpl) ? tmpl : "/tmp";
        HOST_SetHostDir(dir_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        HOST_SetHostDir(".");
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    void write(const std::string &name, const std::vector<uint8_t> &bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write((const char *)bytes.data(), (std::streamsize)bytes.size());
    }

  private:
    std::string dir_;
};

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

// A BMP file: the two headers and the rows as given (already bottom-up or top-down, with
// their fill bytes), the pixel data straight after the headers.
struct BmpSpec {
    char sig[2] = {'B', 'M'};
    uint32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bpp = 24;
    uint32_t comp = 0;
    uint32_t dataOffset = 54;
};

inline void put16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}
inline void put32(std::vector<uint8_t> &out, uint32_t v) {
    put16(out, (uint16_t)v);
    put16(out, (uint16_t)(v >> 16));
}

inline std::vector<uint8_t> bmpBytes(const BmpSpec &s, const std::vector<uint8_t> &data) {
    std::vector<uint8_t> out = {(uint8_t)s.sig[0], (uint8_t)s.sig[1]};
    put32(out, (uint32_t)(54 + data.size()));
    put32(out, 0);
    put32(out, s.dataOffset);
    put32(out, s.headerSize);
    put32(out, (uint32_t)s.width);
    put32(out, (uint32_t)s.height);
    put16(out, s.planes);
    put16(out, s.bpp);
    put32(out, s.comp);
    for (int i = 0; i < 5; i++)
        put32(out, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace pictures
