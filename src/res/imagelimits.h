// The largest image the loaders take. The game's own images are at most 1024 x 288; a bigger
// side than this is a damaged or hostile file, refused before any pixel memory is allocated.
#pragma once

#include <cstdint>

namespace imagelimits {

constexpr uint32_t kMaxSide = 4096;

} // namespace imagelimits
