// The texel format and its helpers: block layout, colour to texel and back, comparison.
#include "res/tiles.h"
#include "wii/gamecubegraphic.h"
#include "wii/texture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Despite its name the function rounds up to a multiple of 4, the side of a texel block: 17 gives
// 20, and 48 stays 48. Zero stays 0.
TEST(Texels, FindPowerOf2RoundsUpToWholeBlocks) {
    const int cases[][2] = {{0, 0},   {1, 4},   {4, 4},   {16, 16},
                            {17, 20}, {18, 20}, {48, 48}, {64, 64}};
    for (const auto &c : cases)
        EXPECT_EQ(findPowerOf2(c[0]), c[1]) << c[0];
}

// Offsets count texels, not bytes. For (5, 5) at width 8 the block is number 3, starting at 48,
// and the place inside it is 1 * 4 + 1, giving 53.
TEST(Texels, OffsetsFollowTheFourByFourBlocks) {
    const uint32_t cases[][4] = {{0, 0, 8, 0},  {3, 0, 8, 3},  {4, 0, 8, 16}, {0, 1, 8, 4},
                                 {0, 4, 8, 32}, {5, 5, 8, 53}, {7, 7, 8, 63}, {15, 3, 16, 63}};
    for (const auto &c : cases)
        EXPECT_EQ(getWiiGraphicOffset(c[0], c[1], c[2]), c[3]) << c[0] << "," << c[1];
}

// As many distinct offsets as texels, with the largest equal to count - 1, means no gaps and no
// overlaps.
TEST(Texels, OffsetsCoverATextureExactlyOnce) {
    for (uint32_t w : {4u, 12u, 64u}) {
        std::set<uint32_t> seen;
        for (uint32_t y = 0; y < 8; y++)
            for (uint32_t x = 0; x < w; x++)
                seen.insert(getWiiGraphicOffset(x, y, w));
        EXPECT_EQ(seen.size(), w * 8);
        EXPECT_EQ(*seen.rbegin(), w * 8 - 1);
    }
}

// Alpha from 113 up gives an opaque texel with five bits per channel; below that, three bits of
// alpha and four per channel. Alpha 16 gives 0, 17 gives 1 and 112 gives 6.
TEST(Texels, NativeColorOfTheTable) {
    struct Case {
        rgb_color_t c;
        uint16_t texel;
    } cases[] = {
        {{255, 255, 255, 128}, 0xFFFF}, {{255, 0, 0, 128}, 0xFC00},
        {{0, 0, 0, 0}, 0x0000},         {{255, 0, 255, 0}, 0x0F0F},
        {{255, 255, 255, 112}, 0x6FFF}, {{255, 255, 255, 113}, 0xFFFF},
        {{255, 255, 255, 16}, 0x0FFF},  {{255, 255, 255, 17}, 0x1FFF},
        {{17, 153, 221, 255}, 0x8A7B},  {{0x12, 0x34, 0x56, 65}, 0x4135},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getNativeColor(c.c), c.texel)
            << int(c.c.r) << "," << int(c.c.g) << "," << int(c.c.b) << "," << int(c.c.a);
}

// Channels are shifted back up without filling the low bits: 31 becomes 248 in the opaque format,
// 15 becomes 240 in the other.
TEST(Texels, RgbColorLeavesTheLowBitsClear) {
    rgb_color_t white = getRGBColor(0xFFFF);
    EXPECT_EQ(white.r, 248);
    EXPECT_EQ(white.g, 248);
    EXPECT_EQ(white.b, 248);
    EXPECT_EQ(white.a, 255);
    rgb_color_t key = getRGBColor(0x0F0F);
    EXPECT_EQ(key.r, 240);
    EXPECT_EQ(key.g, 0);
    EXPECT_EQ(key.b, 240);
    rgb_color_t mixed = getRGBColor(0x8A7B); // 0b1'00010'10011'11011
    EXPECT_EQ(mixed.r, 16);
    EXPECT_EQ(mixed.g, 152);
    EXPECT_EQ(mixed.b, 216);
}

// The texel's own format sets the precision. Against 0xFFFF, 248 still matches and 247 does not;
// against 0x0FFF the limit lies between 240 and 239.
TEST(Texels, ColorCmpAtTexelPrecisionIgnoringAlpha) {
    struct Case {
        uint16_t texel;
        rgb_color_t c;
        int equal;
    } cases[] = {
        {0xFFFF, {255, 255, 255, 0}, 1}, {0xFFFF, {248, 250, 252, 0}, 1},
        {0xFFFF, {255, 255, 0, 0}, 0},   {0xFFFF, {247, 255, 255, 0}, 0},
        {0x0FFF, {255, 255, 255, 0}, 1}, {0x0FFF, {240, 255, 255, 0}, 1},
        {0x0FFF, {239, 255, 255, 0}, 0}, {0x0F0F, {255, 0, 255, 128}, 1},
        {0x0000, {0, 0, 0, 0}, 1},       {0x0000, {255, 255, 0, 0}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(colorCmp(c.texel, c.c), c.equal) << std::hex << c.texel;
}

// The alphas 112 and 113 sit on either side of the format switch, so the round trip is checked in
// both formats.
TEST(Texels, EveryColourMatchesItsOwnTexel) {
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 7)
            for (int a : {0, 40, 112, 113, 255}) {
                rgb_color_t c = {(uint8_t)r, (uint8_t)g, (uint8_t)(255 - r), (uint8_t)a};
                ASSERT_EQ(colorCmp(getNativeColor(c), c), 1) << r << "," << g << "," << a;
            }
}

} // namespace
