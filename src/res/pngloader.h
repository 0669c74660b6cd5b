// PNG images decoded straight into RGB5A3 texels in the 4 x 4 block layout.
#pragma once

#include <png.h>

#include <cstdint>

extern "C" {
// Decodes a PNG file opened through rom_open. Returns the texels (32-byte aligned, released
// with free) and stores the width, height and bytes per pixel (3 RGB, 4 RGBA), or returns null.
//
// Block rows are findPowerOf2(width) texels long: an image whose width is not a multiple of 4
// gets empty (0x0000) texels on its right up to the next block, and a height that is not a
// multiple of 4 is padded the same way at the bottom. Palette, grey and 16-bit images are
// expanded to 8-bit RGB(A) first. A magenta (255, 0, 255) pixel of an image without alpha is
// transparent.
uint32_t *loadPng(const char *filename, uint16_t *width, uint16_t *height, uint16_t *depth);

// libpng read function over the rom_stream_t in the read structure's I/O pointer.
void rom_readfn(png_structp png_ptr, png_bytep buffer, png_size_t size);
}
