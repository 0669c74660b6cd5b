// The start of a host run, shared by every front end's program.
#pragma once

#include "frontend.h"

// Parses the command line, chooses the front end (WINDOW for a run with a window, the headless
// one otherwise) and hands the kit its host. Returns -1 to go on, or an exit status (0 for
// --help/--version, 2 for a bad option) to leave with at once.
int HOST_Start(int argc, char **argv, FrontEndMaker window);

// Ends the process with the given status after writing every output of the run (trace, input
// record, kit call log, sound file).
[[noreturn]] void HOST_Exit(int status);
