// The texel colour helpers: RGB5A3 texels from colours and back.
#include "texture.h"

uint16_t getNativeColor(rgb_color_t rgb) {
    if (rgb.a > 112)
        return (uint16_t)(0x8000 | (rgb.r >> 3) << 10 | (rgb.g >> 3) << 5 | (rgb.b >> 3));
    // Taking one off first puts 112 in step 6 (111 >> 4) and 1 to 16 in step 0; zero is kept apart
    // because -1 would come out as 7, the most opaque step.
    int a = rgb.a == 0 ? 0 : rgb.a - 1;
    return (uint16_t)(((a >> 4) & 7) << 12 | (rgb.r >> 4) << 8 | (rgb.g >> 4) << 4 | (rgb.b >> 4));
}

rgb_color_t getRGBColor(uint16_t c) {
    rgb_color_t rgb;
    if (c & 0x8000) {
        // The low three bits stay zero, so a full 31 comes back as 248, not 255.
        rgb.r = (uint8_t)(((c >> 10) & 31) << 3);
        rgb.g = (uint8_t)(((c >> 5) & 31) << 3);
        rgb.b = (uint8_t)((c & 31) << 3);
        rgb.a = 255;
    } else {
        rgb.r = (uint8_t)(((c >> 8) & 15) << 4);
        rgb.g = (uint8_t)(((c >> 4) & 15) << 4);
        rgb.b = (uint8_t)((c & 15) << 4);
        // Translucent: the 3-bit alpha widened to the 0..128 scale of getNativeColor.
        rgb.a = (uint8_t)(((c >> 12) & 7) << 4);
    }
    return rgb;
}

int colorCmp(uint16_t c1, rgb_color_t rgb2) {
    if (c1 & 0x8000)
        return (rgb2.r & 0xF8) == ((c1 >> 10) & 31) << 3 &&
               (rgb2.g & 0xF8) == ((c1 >> 5) & 31) << 3 && (rgb2.b & 0xF8) == (c1 & 31) << 3;
    // Alpha is ignored here too; with four bits a channel, a red of 15 matches 240 to 255.
    return (rgb2.r & 0xF0) == ((c1 >> 8) & 15) << 4 && (rgb2.g & 0xF0) == ((c1 >> 4) & 15) << 4 &&
           (rgb2.b & 0xF0) == (c1 & 15) << 4;
}
