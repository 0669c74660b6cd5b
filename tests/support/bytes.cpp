/*
 * Joins byte pairs, low byte first, into signed values: the bytes FE FF give -2.
 */
#include "support/bytes.h"

namespace support {

std::vector<int16_t> samples16(const std::string &bytes, size_t from) {
    std::vector<int16_t> values;
    for (size_t i = from; i + 1 < bytes.size(); i += 2)
        values.push_back((int16_t)(uint16_t)((uint8_t)bytes[i] | (uint8_t)bytes[i + 1] << 8));
    return values;
}

} // namespace support
