// Uncompressed 24-bit BMP images decoded to 32-bit pixel values.
#pragma once

#include <cstdint>

// The two headers at the start of a BMP file, little-endian on disk.
typedef struct {
    char sig[2]; // "BM"
    uint32_t file_size;
    uint32_t reserved;
    uint32_t data_offset; // file offset of the first pixel row
} bmp_header_t;

typedef struct {
    uint32_t size; // 40
    uint32_t width;
    uint32_t height; // negative (as a signed number): rows stored top-down
    uint16_t planes; // 1
    uint16_t bpp;    // 24
    uint32_t comp;   // 0: uncompressed
    uint32_t image_size;
    uint32_t x_pixels_per_m;
    uint32_t y_pixels_per_m;
    uint32_t colors_used;
    uint32_t colors_important;
} bmp_iheader_t;

extern "C" {
// Reads a BMP file opened through rom_open into width x height values, top row first: the
// file's blue, green, red bytes as blue << 16 | green << 8 | red, with bit 31 set on every
// pixel but the magenta key 0xFF00FF. Fills `buffer` when it is given, else allocates one
// (16-byte aligned, released with free). Returns the buffer or null; failures are reported on
// the standard error stream.
uint32_t *readbmp(const char *filename, uint16_t *w, uint16_t *h, uint32_t *buffer);
}
