// Plays a level frame by frame with the game's ball and block rules, searching for a way to
// destroy every destroyable block. Slower than the flood fill of rules.h but exact: it sees
// colour blocks the ball cannot avoid, pushes that wall a room in, and skulls in the way.
#pragma once

#include "level.h"

namespace levels {

struct PlayResult {
    bool cleared = false;
    bool gaveUp = false; // the search budget ran out before an answer
    Level closest;       // the grid with the fewest destroyable blocks left that was reached
};

PlayResult playLevel(const Level &level);

} // namespace levels
