#include "levelsource.h"

namespace levelsource {

std::string levelFileName(int nr) {
    return "levels/level" + std::to_string(nr);
}

} // namespace levelsource
