// Where the game's levels come from: the built-in files (level0 ... level33, in the table of
// cmake/RomTable.cmake) and, from kFirstPlayerLevel on, the player's own, files of the same
// name in the host folder (--host-dir) or the data folder. The game, the editor, the tools and
// the tests name a level by these; the host run, which cannot see the game, is handed them by
// the program (LevelCommands in host/run.h) and keeps files by name.
#pragma once

#include <functional>
#include <string>

namespace levelsource {

// The first of the player's own levels: the first after the built-in ones.
constexpr int kFirstPlayerLevel = 34;

// The file level NR is read from, in the built-in files and in a folder: "levels/levelNR".
std::string levelFileName(int nr);

// The first player's level from kFirstPlayerLevel on whose file TAKEN does not know: the number
// a new level is saved as.
int nextFreeLevel(const std::function<bool(const std::string &name)> &taken);

} // namespace levelsource
