// Proportional bitmap fonts of 96 glyphs (characters 32 to 127) cut from one image.
#pragma once

#include "tiles.h"

class Font {
  public:
    Font(const char *filename, int width, int height, rgb_color_t color, int useWhite);
    int putc(int x, int y, int c);
    void print(int x, int y, const char *text);
    int getCharWidth(int c) const;

    tile_t *font;
    int charwidth[96];
};
