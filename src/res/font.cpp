#include "font.h"

#include "wii/gamecubegraphic.h"
#include "wii/texture.h"

#include <cstdio>

namespace {

const int glyphCount = 96;
const int firstChar = 32;
// Painted into the glyph image: width marker and cell background, background inside a glyph,
// and the strokes (also a width marker in fonts that ask for it).
const rgb_color_t markerYellow = {255, 255, 0, 128};
const rgb_color_t backgroundMagenta = {255, 0, 255, 128};
const rgb_color_t strokeWhite = {255, 255, 255, 128};
const rgb_color_t cleared = {0, 0, 0, 0};

// Glyph index of a character; anything outside 32..127 is drawn as the space.
int glyphIndex(int c) {
    return (c >= firstChar && c < firstChar + glyphCount) ? c - firstChar : 0;
}

} // namespace

Font::Font(const char *filename, int width, int height, rgb_color_t color, int useWhite)
    : font(nullptr) {
    for (int &w : charwidth)
        w = 0;
    font = load_tiles(filename, glyphCount, width, height, 0, 0);
    if (!font) {
        std::printf("Failed to load font.\n");
        return;
    }
    const uint16_t empty = getNativeColor(cleared);
    const uint16_t stroke = getNativeColor(color);
    for (int g = 0; g < glyphCount; g++) {
        tile_t &t = font[g];
        if (!t.b) {
            std::printf("Char: %d is NULL\n", g);
            continue;
        }
        // The first marker in the top row gives the advance width.
        for (int x = 0; x < t.w; x++) {
            uint16_t texel = t.b[getWiiGraphicOffset(x, 0, t.w)];
            if (colorCmp(texel, markerYellow) || (useWhite && colorCmp(texel, strokeWhite))) {
                charwidth[g] = x;
                break;
            }
        }
        for (int y = 0; y < t.h; y++)
            for (int x = 0; x < t.w; x++) {
                uint16_t &texel = t.b[getWiiGraphicOffset(x, y, t.w)];
                if (colorCmp(texel, markerYellow) || colorCmp(texel, backgroundMagenta) ||
                    x >= charwidth[g])
                    texel = empty;
                else if (colorCmp(texel, strokeWhite))
                    texel = stroke;
            }
    }
}

int Font::putc(int x, int y, int c) {
    int index = glyphIndex(c);
    // A font whose image did not load has no glyphs to draw, only widths of 0.
    if (font)
        put_image(x, y, &font[index], 8, 1);
    return charwidth[index];
}

void Font::print(int x, int y, const char *text) {
    for (const unsigned char *p = (const unsigned char *)text; *p; p++)
        x += putc(x, y, *p);
}

int Font::getCharWidth(int c) const {
    return charwidth[glyphIndex(c)];
}
