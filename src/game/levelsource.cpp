/*
 * Builds level file names from numbers and finds the first free player number by asking the
 * caller.
 */
#include "levelsource.h"

namespace levelsource {

std::string levelFileName(int nr) {
    return "levels/level" + std::to_string(nr);
}

int nextFreeLevel(const std::function<bool(const std::string &name)> &taken) {
    int nr = kFirstPlayerLevel;
    while (taken(levelFileName(nr)))
        nr++;
    return nr;
}

} // namespace levelsource
