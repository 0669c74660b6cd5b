#include "pngloader.h"

#include "imagelimits.h"
#include "kit/ogc.h"
#include "rom.h"
#include "tiles.h"
#include "wii/gamecubegraphic.h"
#include "wii/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Texture memory: 32-byte aligned, its size a whole number of alignment units.
void *allocTexels(size_t bytes) {
    size_t size = (bytes + 31) & ~(size_t)31;
    return std::aligned_alloc(32, size ? size : 32);
}

// Opacity on the 0..128 scale of getNativeColor from an 8-bit PNG alpha: 254 and 255 become
// 128, 0 and 1 become fully transparent.
uint8_t scaledAlpha(uint8_t alpha) {
    int half = alpha >> 1;
    return (uint8_t)(half ? half + 1 : 0);
}

// libpng's errors end the load with one line naming the file; its warnings (damaged
// ancillary chunks it skips) are not failures and say nothing.
void pngError(png_structp png_ptr, png_const_charp message) {
    std::fprintf(stderr, "libpng error: %s: %s\n", (const char *)png_get_error_ptr(png_ptr),
                 message);
    png_longjmp(png_ptr, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// The most memory one ancillary chunk (text, colour profile) may take.
const png_alloc_size_t maxChunkBytes = 1u << 20;

} // namespace

void rom_readfn(png_structp png_ptr, png_bytep buffer, png_size_t size) {
    rom_stream_t *fd = (rom_stream_t *)png_get_io_ptr(png_ptr);
    size_t got = 0;
    while (got < size) {
        int n = rom_read(fd, buffer + got, (int)(size - got));
        if (n <= 0)
            png_error(png_ptr, "Error reading file.");
        got += (size_t)n;
    }
}

// The decoded rows into texels.
static void toTexels(png_bytepp rows, uint32_t w, uint32_t h, bool hasAlpha, uint16_t *buffer,
                     uint32_t rowLength) {
    for (uint32_t y = 0; y < h; y++) {
        const png_byte *p = rows[y];
        for (uint32_t x = 0; x < w; x++, p += hasAlpha ? 4 : 3) {
            bool key = p[0] == 255 && p[1] == 0 && p[2] == 255;
            uint8_t a = hasAlpha ? scaledAlpha(p[3]) : key ? 0 : 128;
            buffer[getWiiGraphicOffset(x, y, rowLength)] =
                getNativeColor(rgb_color_t{p[0], p[1], p[2], a});
        }
    }
}

uint32_t *loadPng(const char *filename, uint16_t *width, uint16_t *height, uint16_t *depth) {
    rom_stream_t *fd = rom_open(filename, "rb");
    if (!fd)
        return nullptr;
    // libpng checks that the caller was built against its own series; 1.6 refuses the
    // "1.2.16" of the console's library, so the installed version string is passed.
    png_structp png_ptr =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, (png_voidp)filename, pngError, pngWarning);
    if (!png_ptr) {
        rom_close(fd);
        return nullptr;
    }
    png_infop info_ptr = png_create_info_struct(png_ptr);
    if (!info_ptr) {
        rom_close(fd);
        png_destroy_read_struct(&png_ptr, nullptr, nullptr);
        return nullptr;
    }
    // libpng's errors (a damaged file, a read that comes up short) land here.
    if (setjmp(png_jmpbuf(png_ptr))) {
        png_destroy_read_struct(&png_ptr, &info_ptr, nullptr);
        rom_close(fd);
        return nullptr;
    }
    png_set_read_fn(png_ptr, fd, rom_readfn);
    png_set_sig_bytes(png_ptr, 0);
    // A file of a few bytes may declare any size: the rows would be allocated before any
    // data is read. Sizes and chunks past these limits, and the errors libpng would let pass
    // as benign, end the load.
    png_set_user_limits(png_ptr, imagelimits::kMaxSide, imagelimits::kMaxSide);
    png_set_chunk_malloc_max(png_ptr, maxChunkBytes);
    png_set_benign_errors(png_ptr, 0);
    // The game's images are 8-bit RGB or RGBA, for which these do nothing; anything else
    // (palette, grey, 1 to 16 bits a sample, a tRNS chunk) becomes 8-bit RGB or RGBA.
    png_read_png(png_ptr, info_ptr,
                 PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_SCALE_16 | PNG_TRANSFORM_GRAY_TO_RGB,
                 nullptr);
    rom_close(fd);

    uint32_t w = png_get_image_width(png_ptr, info_ptr);
    uint32_t h = png_get_image_height(png_ptr, info_ptr);
    int channels = png_get_channels(png_ptr, info_ptr);
    *width = (uint16_t)w; // within the limits above, far below 65536
    *height = (uint16_t)h;
    *depth = (uint16_t)(channels * png_get_bit_depth(png_ptr, info_ptr) / 8);

    uint32_t rowLength = (uint32_t)findPowerOf2((int)w);
    size_t bytes = (size_t)rowLength * (size_t)findPowerOf2((int)h) * 2;
    uint16_t *buffer = (uint16_t *)allocTexels(bytes);
    if (!buffer) {
        png_destroy_read_struct(&png_ptr, &info_ptr, nullptr);
        return nullptr;
    }
    std::memset(buffer, 0, bytes);

    toTexels(png_get_rows(png_ptr, info_ptr), w, h, channels == 4, buffer, rowLength);
    png_destroy_read_struct(&png_ptr, &info_ptr, nullptr);
    DCFlushRange(buffer, (u32)bytes);
    return (uint32_t *)buffer;
}
