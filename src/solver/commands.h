// The level command of the game program's command line that rests on the solver: the program
// hands it to the host run (LevelCommands in host/run.h) beside the level room's own.
#pragma once

#include <string>

namespace solver {

// --check-level: the solver's verdict on level NR as the kit loads it, its line in LINE; the
// exit status (0 can be cleared, 1 cannot, 3 not decided).
int checkCommand(int nr, std::string &line);

} // namespace solver
