/*
 * Decodes PNG files to plain RGB with libpng's simplified API and holds a test's picture against
 * the stored one. The path form of compareWithGolden loads its file and hands over to the picture
 * form, which checks the golden file or, when the environment asks for it, rewrites it. Failures
 * go to the running test through googletest assertions, not to the caller.
 */
#include "support/golden.h"

#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

namespace support {

namespace {

// The value must be exactly "1"; unset, empty or "0" leaves the comparison in force.
bool updateWanted() {
    const char *update = std::getenv("QUENORA_UPDATE_GOLDEN");
    return update && std::strcmp(update, "1") == 0;
}

} // namespace

bool readPng(const std::string &path, Picture &picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Setting the format after the header is read makes libpng convert what the file holds, so the
    // buffer takes three bytes a pixel with no padding between rows.
    image.format = PNG_FORMAT_RGB;
    picture.width = (int)image.width;
    picture.height = (int)image.height;
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

void compareWithGolden(const Picture &picture, const std::string &name) {
    const std::string golden = sourcePath("tests/golden/" + name + ".png");
    Picture want;
    const bool found = readPng(golden, want);
    if (updateWanted()) {
        // A picture that did not change keeps its file as it is.
        if (found && want.width == picture.width && want.height == picture.height &&
            want.rgb == picture.rgb)
            return;
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = (png_uint_32)picture.width;
        image.height = (png_uint_32)picture.height;
        image.format = PNG_FORMAT_RGB;
        ASSERT_TRUE(
            png_image_write_to_file(&image, golden.c_str(), 0, picture.rgb.data(), 0, nullptr))
            << golden;
        return;
    }
    ASSERT_TRUE(found) << "missing golden " << golden;
    // Both sizes must match before the loop below, which reads the two buffers with one index.
    ASSERT_EQ(picture.width, want.width) << name;
    ASSERT_EQ(picture.height, want.height) << name;
    size_t differing = 0, first = 0;
    // The count is still 0 at the first unequal pixel alone, so first keeps that pixel's number;
    // at width 320, pixel 645 is reported as 5,2.
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        if (std::memcmp(&picture.rgb[i], &want.rgb[i], 3) != 0 && differing++ == 0)
            first = i / 3;
    EXPECT_EQ(differing, 0u) << name << ": pixels differ from " << golden << ", the first at "
                             << first % (size_t)want.width << "," << first / (size_t)want.width
                             << " (QUENORA_UPDATE_GOLDEN=1 rewrites it)";
}

void compareWithGolden(const std::string &path, const std::string &name) {
    Picture picture;
    ASSERT_TRUE(readPng(path, picture)) << "no picture for " << name << " at " << path;
    compareWithGolden(picture, name);
}

} // namespace support
