/*
 * Turns level files into LevelFile structs and back, in the full layout of eight header words or
 * the short one of two. decodeLevel reads bytes only once fileProblem finds nothing wrong, while
 * decodeLevelAsIs and decodeShortLevel check the length alone. A decoder that fails leaves the
 * level as it was.
 */
#include "levelfile.h"

#include "game/level.h"

#include <algorithm>

namespace levels {

namespace {

void putWord(std::vector<uint8_t> &out, int32_t value) {
    // Unsigned, so that negative values split into bytes cleanly: 19 gives 13 00 00 00 in hex, -1
    // gives ff ff ff ff.
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Does no bounds check: the caller must know that four bytes exist from offset on.
int32_t getWord(const std::vector<uint8_t> &bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | bytes[offset + i];
    return static_cast<int32_t>(v);
}

void getHeader(const std::vector<uint8_t> &bytes, LevelFile &level) {
    // Clears what an earlier read left, cells and shortLayout included, since decodeLevel may fill
    // only part of the grid.
    level = LevelFile{};
    level.width = getWord(bytes, 0);
    level.height = getWord(bytes, 4);
    level.startX = getWord(bytes, 8);
    level.startY = getWord(bytes, 12);
    level.startColor = getWord(bytes, 16);
    level.startDirection = getWord(bytes, 20);
    level.reserved1 = getWord(bytes, 24);
    level.reserved2 = getWord(bytes, 28);
}

} // namespace

std::vector<uint8_t> encodeLevel(const LevelFile &level) {
    std::vector<uint8_t> out;
    putWord(out, level.width);
    putWord(out, level.height);
    if (!level.shortLayout) {
        putWord(out, level.startX);
        putWord(out, level.startY);
        putWord(out, level.startColor);
        putWord(out, level.startDirection);
        putWord(out, level.reserved1);
        putWord(out, level.reserved2);
    }
    // All 320 cells go out whatever the size words say, so a full-layout 10 x 10 level also takes
    // 352 bytes before its trailing ones.
    out.insert(out.end(), level.cells.begin(), level.cells.end());
    out.insert(out.end(), static_cast<size_t>(level.trailingBytes), 0);
    return out;
}

bool decodeLevelAsIs(const std::vector<uint8_t> &bytes, LevelFile &level, std::string &error) {
    const size_t needed = kHeaderBytes + kGridBytes;
    if (bytes.size() < needed) {
        error = "too short to hold the header and a 20 x 16 grid";
        return false;
    }
    getHeader(bytes, level);
    std::copy_n(bytes.begin() + kHeaderBytes, kGridBytes, level.cells.begin());
    level.trailingBytes = static_cast<int>(bytes.size() - needed);
    return true;
}

bool decodeLevel(const std::vector<uint8_t> &bytes, LevelFile &level, std::string &error) {
    error = fileProblem(bytes);
    if (!error.empty())
        return false;
    // fileProblem has refused anything shorter than the header, so the subtractions below cannot
    // wrap.
    getHeader(bytes, level);
    // The header's grid lies at the array's front in the same order; a file of a smaller grid
    // may end before the array's 320 bytes do.
    const size_t grid = std::min(bytes.size() - kHeaderBytes, static_cast<size_t>(kGridBytes));
    std::copy_n(bytes.begin() + kHeaderBytes, grid, level.cells.begin());
    // Counts only what lies past the array: a 10 x 10 file of 133 bytes has grid 101 and no
    // trailing bytes.
    level.trailingBytes = static_cast<int>(bytes.size() - kHeaderBytes - grid);
    return true;
}

std::string fileProblem(const std::vector<uint8_t> &bytes) {
    if (bytes.empty())
        return "it is empty";
    if (bytes.size() > kMaxFileBytes)
        return "too long: " + std::to_string(bytes.size()) + " bytes, where a level has at most " +
               std::to_string(kMaxFileBytes);
    std::string problem = ::Level::problemWith(bytes.data(), bytes.size());
    if (!problem.empty())
        return problem;
    // With an incomplete header the count is 0, which keeps getWord inside the bytes and leaves
    // the refusal to the length test below. Size words 19 and 15 give 20 * 16 = 320 cells, so 352
    // bytes are needed.
    const size_t cells = bytes.size() < (size_t)kHeaderBytes
                             ? 0
                             : (size_t)(getWord(bytes, 0) + 1) * (size_t)(getWord(bytes, 4) + 1);
    if (bytes.size() < kHeaderBytes + cells)
        return "cut short: " + std::to_string(bytes.size()) +
               " bytes, where its header and grid take " + std::to_string(kHeaderBytes + cells);
    return std::string();
}

bool decodeShortLevel(const std::vector<uint8_t> &bytes, LevelFile &level, std::string &error) {
    const size_t needed = kShortHeaderBytes + kGridBytes;
    if (bytes.size() < needed) {
        error = "too short to hold the size words and a 20 x 16 grid";
        return false;
    }
    // The start fields keep the struct's defaults, as this layout stores none.
    level = LevelFile{};
    level.shortLayout = true;
    level.width = getWord(bytes, 0);
    level.height = getWord(bytes, 4);
    for (int i = 0; i < kGridBytes; ++i)
        level.cells[i] = bytes[kShortHeaderBytes + i];
    level.trailingBytes = static_cast<int>(bytes.size() - needed);
    return true;
}

} // namespace levels
