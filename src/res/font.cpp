#include "font.h"

#include "../wii/gamecubegraphic.h"

#include <cstdio>

Font::Font(const char *filename, int width, int height, rgb_color_t, int) : font(nullptr) {
    for (int &w : charwidth)
        w = 0;
    font = load_tiles(filename, 96, width, height, 0, 0);
    if (!font)
        std::printf("Failed to load font.\n");
}

int Font::putc(int x, int y, int c) {
    int index = (c >= 32 && c <= 127) ? c - 32 : 0;
    if (font)
        put_image(x, y, &font[index], 8, 1);
    return charwidth[index];
}

void Font::print(int x, int y, const char *text) {
    for (const unsigned char *p = (const unsigned char *)text; *p; p++)
        x += putc(x, y, *p);
}

int Font::getCharWidth(int c) const { return charwidth[(c >= 32 && c <= 127) ? c - 32 : 0]; }
