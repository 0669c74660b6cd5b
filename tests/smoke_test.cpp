/*
 * Opens level 0 as a rom stream, stopping at null before using it.
 */
#include "res/rom.h"

#include <gtest/gtest.h>

TEST(Rom, TableHoldsLevelZero) {
    rom_stream_t *fd = rom_open("levels/level0", "rb");
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(rom_isFast(fd), 1);
    EXPECT_EQ(rom_close(fd), 0);
}
