// Video mode, frame buffers and the one drawing primitive: a whole tile stretched over a
// rectangle of the logical screen (x 0..590, y 0..440 visible, about 1.07 pixels a unit).
#pragma once

#include "kit/ogc.h"
#include "texture.h"

extern GXRModeObj *vmode;

extern "C" {
void gamecubeInitGraphic(void);
void put_image_textured(int x, int y, tile_t *tile, int z, int w, int h, int alpha);
void put_image(int x, int y, tile_t *tile, int z, int alpha);
void gamecubeVsync(void);
void gamecubePaint(void);
// The picture's pixel (of the video mode's frame buffer) where the logical point X,Y shows, and
// back (a mouse's place on the picture); rounded to the nearest.
void logical_to_screen(int x, int y, int *px, int *py);
void screen_to_logical(int px, int py, int *x, int *y);
// Index of texel (x, y) in a texture of the given width stored in 4 x 4 blocks.
uint32_t getWiiGraphicOffset(uint32_t x, uint32_t y, uint32_t width);
}
