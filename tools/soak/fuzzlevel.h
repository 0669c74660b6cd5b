// Levels for the soak's runs on a player's own level: a built-in level changed at random and
// written as a level file of the host folder.
#pragma once

#include "rng.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct FuzzedLevel {
    int number = 0;             // the level number it is reached with (above 33)
    std::vector<uint8_t> bytes; // the file
    std::string what;           // what was changed, in a few words
};

// A built-in level with random block codes in random cells (codes above 44, movable, deadly
// and colour blocks among them), often a random start colour or start cell, sometimes few
// destroyable blocks left, and sometimes a header field the game cannot play: a start far
// outside the grid, a direction other than +1 and -1, a colour outside 0 to 8, odd grid
// sizes, a file cut short, junk after the grid, or the old short layout of levels/empty.
FuzzedLevel fuzzLevel(Rng &rng);

// How many levels are built in: levels/level0 on, as the built-in file table holds them.
int builtinLevelCount();

} // namespace soak
