// Golden pictures: tests/golden/NAME.png, compared pixel for pixel. With QUENORA_UPDATE_GOLDEN=1
// set the comparison writes the picture there instead (only on purpose, saying why in the
// commit).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

// 8-bit RGB, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Reads any PNG as 8-bit RGB; false when it cannot.
bool readPng(const std::string &path, Picture &picture);

// Checks PICTURE against the golden picture NAME, or writes it there when asked to.
void compareWithGolden(const Picture &picture, const std::string &name);

// The same for the PNG file at PATH, such as a screenshot of the game program.
void compareWithGolden(const std::string &path, const std::string &name);

} // namespace support
