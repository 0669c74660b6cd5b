// Little-endian values in byte strings, as the game's files hold them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

inline void putLE16(std::string &bytes, uint16_t v) {
    bytes += (char)(v & 0xff);
    bytes += (char)(v >> 8);
}

inline void putLE32(std::string &bytes, uint32_t v) {
    putLE16(bytes, (uint16_t)(v & 0xffff));
    putLE16(bytes, (uint16_t)(v >> 16));
}

// The signed 16-bit values of BYTES from FROM on; an odd last byte is left out.
std::vector<int16_t> samples16(const std::string &bytes, size_t from = 0);

} // namespace support
