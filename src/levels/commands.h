// The level commands of the game program's command line, on this room's code: the program hands
// them to the host run (LevelCommands in host/run.h).
#pragma once

#include <string>

namespace levels {

// --check-level: the solver's verdict on level NR as the kit loads it, its line in LINE; the
// exit status (0 can be cleared, 1 cannot, 3 not decided).
int checkCommand(int nr, std::string &line);

} // namespace levels
