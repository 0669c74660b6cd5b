/*
 * Packs 32-bit pixels into one reused row buffer and streams it through libpng, so no second full
 * picture is held; failing to open, encode or close gives the same message.
 */
#include "pngfile.h"

#include "hostfile.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool writePng(const std::string &path, const uint32_t *pixels, int width, int height,
              std::string &error) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write screenshot '" + hostfile::printable(path) + "'";
        return false;
    }
    std::vector<png_byte> row((size_t)width * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in a later call jumps back here and takes the cleanup branch, so row is built
    // before this point and is still freed on return.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "cannot write screenshot '" + hostfile::printable(path) + "'";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        const uint32_t *src = pixels + (size_t)y * width;
        for (int x = 0; x < width; x++) {
            // The top byte is dropped: 0x00FF8040 is stored as FF, 80, 40.
            row[x * 3 + 0] = (png_byte)(src[x] >> 16);
            row[x * 3 + 1] = (png_byte)(src[x] >> 8);
            row[x * 3 + 2] = (png_byte)src[x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here.
    if (std::fclose(f) != 0) {
        error = "cannot write screenshot '" + hostfile::printable(path) + "'";
        return false;
    }
    return true;
}
