// The level commands of the game program's command line, on this room's code: the program hands
// them to the host run (LevelCommands in host/run.h).
#pragma once

#include "levels/levelfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levels {

// Whether NAME is a level's text source, by its ending (".txt"), as the editor and the command
// line take it.
bool isSourceName(const std::string &name);

// The level that BYTES, read from the file NAME, hold: its text source for a source's name,
// else the level file itself, with decodeLevel's checks. False with the one line a player reads
// in ERROR, which names the file with its control bytes escaped ("NAME: not a level: ...",
// "NAME:9: grid row ...").
bool readLevel(const std::string &name, const std::vector<uint8_t> &bytes, Level &level,
               std::string &error);

// The same, as the level file the game loads: a source's level encoded, and refused as the game
// would refuse the file.
bool readLevelFile(const std::string &name, const std::vector<uint8_t> &bytes,
                   std::vector<uint8_t> &file, std::string &error);

// --check-level: the solver's verdict on level NR as the kit loads it, its line in LINE; the
// exit status (0 can be cleared, 1 cannot, 3 not decided).
int checkCommand(int nr, std::string &line);

} // namespace levels
