// A level read from a file by its name: its text source or the level file itself, as the editor
// and the command line take it.
#pragma once

#include "levelfile.h"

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
bool readLevel(const std::string &name, const std::vector<uint8_t> &bytes, LevelFile &level,
               std::string &error);

// The same, as the level file the game loads: a source's level encoded, and refused as the game
// would refuse the file.
bool readLevelFile(const std::string &name, const std::vector<uint8_t> &bytes,
                   std::vector<uint8_t> &file, std::string &error);

} // namespace levels
