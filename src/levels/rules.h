// Checks that a built-in level is well formed and can be cleared.
#pragma once

#include "levelfile.h"

#include <string>
#include <vector>

namespace levels {

struct CheckOptions {
    // The level leaves parts of its frame open on purpose; the ball meets the field's edge.
    bool openFrame = false;
    // A player's own level: any size up to 20 x 16 and every block with a tile.
    bool playerLevel = false;
};

// Every problem of a full-layout level, one message each; empty when the level is sound.
// The messages name cells as "cell (X, Y)".
std::vector<std::string> checkLevel(const LevelFile &level, const CheckOptions &options);

// Problems with a level file's length (353 or 354 bytes for the built-in set).
std::vector<std::string> checkFileSize(size_t bytes);

} // namespace levels
