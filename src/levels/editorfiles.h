// What the level editor writes besides a level: a text source written over the one there, its
// comments kept.
#pragma once

#include "levelfile.h"

#include <string>

namespace levels {

// The text source of LEVEL to write as PATH: the source there said again for LEVEL (its
// comments kept, see rewriteLevelSource), or, without one that parses, a new text with COMMENT
// first.
std::string sourceOver(const std::string &path, const Level &level, const std::string &comment);

} // namespace levels
