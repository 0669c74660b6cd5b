// The game program's window icon: the 64 px application icon, built in.
#pragma once

#include <cstdint>
#include <vector>

// Decodes the built-in icon into width x height pixels, row by row, each 0xAARRGGBB. False (and
// nothing set) when it cannot be decoded.
bool kitWindowIcon(int &width, int &height, std::vector<uint32_t> &pixels);
