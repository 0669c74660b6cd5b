// Pictures written as PNG files: screenshots of the console picture.
#pragma once

#include <cstdint>
#include <string>

// Writes WIDTH x HEIGHT pixels 0x..RRGGBB, row by row, to PATH as an RGB PNG; false with a
// message when it cannot.
bool writePng(const std::string &path, const uint32_t *pixels, int width, int height,
              std::string &error);
