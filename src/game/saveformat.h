// The save file on the memory card: five slots, each a level number and a count of lives, as
// big-endian 32-bit words, all the level numbers first. The rest of its sector is zero.
#pragma once

#include <cstdint>

namespace saveformat {

// clang-format off
constexpr int kSlots       = 5;
constexpr int kWordBytes   = 4;
constexpr int kLevelOffset = 0;                                  // the level numbers, slot by slot
constexpr int kLivesOffset = kLevelOffset + kSlots * kWordBytes; // then the lives (0: free slot)
constexpr int kRecordBytes = kLivesOffset + kSlots * kWordBytes;
// clang-format on

// Where slot SLOT's level number and lives lie in the file.
constexpr int levelAt(int slot) {
    return kLevelOffset + kWordBytes * slot;
}
constexpr int livesAt(int slot) {
    return kLivesOffset + kWordBytes * slot;
}

} // namespace saveformat

// The saved games as the game holds them, read from and written to the file word by word.
struct savegame {
    int32_t levelnr[saveformat::kSlots];
    int32_t lives[saveformat::kSlots]; // 0: free slot
};
