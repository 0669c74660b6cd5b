// What the desktop sees of the game besides its window: the window icon built into the program.
#include "kit/windowicon.h"
#include "support/golden.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace support;

TEST(WindowIcon, IsTheCommittedIconAsArgb) {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(kitWindowIcon(width, height, pixels));
    Picture committed;
    ASSERT_TRUE(readPng(sourcePath("dist/icons/quenora-64.png"), committed));
    ASSERT_EQ(width, committed.width);
    ASSERT_EQ(height, committed.height);
    ASSERT_EQ(pixels.size(), size_t(width) * height);

    // The corners are see-through; the opaque pixels, most of the icon, carry the committed
    // colours in the red, green and blue bytes.
    EXPECT_EQ(pixels.front() >> 24, 0u);
    EXPECT_EQ(pixels.back() >> 24, 0u);
    size_t opaque = 0, wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] >> 24 != 0xFF)
            continue;
        ++opaque;
        const uint8_t *rgb = &committed.rgb[i * 3];
        wrong += (pixels[i] & 0xFFFFFF) != (uint32_t(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]);
    }
    EXPECT_GT(opaque, pixels.size() / 2);
    EXPECT_EQ(wrong, 0u);
}
