// The start of a host run, shared by every front end's program.
#pragma once

#include "frontend.h"

#include <cstdint>
#include <string>
#include <vector>

// What the level commands of the command line (--check-level, --level-code, --play-code) need of
// the game's level code, which the host run does not see: the program hands it over.
struct LevelCommands {
    // Why a file's bytes are not a level the game plays, in a few words; "" when they are one.
    std::string (*problem)(const std::vector<uint8_t> &file);
    // The level file that BYTES read from the file NAME stand for (a text source's level for a
    // name ending in .txt); false with one line, which names NAME, saying why there is none.
    bool (*read)(const std::string &name, const std::vector<uint8_t> &bytes,
                 std::vector<uint8_t> &file, std::string &error);
    // The level code of a level file.
    std::string (*encode)(const std::vector<uint8_t> &file);
    // The level file of the code in a text: a code alone, or a link or a sentence with one in
    // it, as people paste one; false with one line naming the problem.
    bool (*decode)(const std::string &code, std::vector<uint8_t> &file, std::string &error);
    // The solver's verdict on level NR as the kit loads it: its line, and the exit status.
    int (*check)(int nr, std::string &line);
    // The game's numbering of levels: the first of a player's own (a level code plays as it,
    // or as a higher --level), and the file name the kit loads level NR by.
    int firstPlayerLevel;
    std::string (*fileName)(int nr);
};

// Parses the command line, chooses the front end (WINDOW for a run with a window, the headless
// one otherwise) and hands the kit its host. Returns -1 to go on, or an exit status (0 for
// --help/--version and a level command done, 2 for a bad option or file) to leave with at once.
// Without LEVELS (a program that plays no level code) the level commands are refused.
int HOST_Start(int argc, char **argv, FrontEndMaker window, const LevelCommands *levels = nullptr);

// Starts the kit for a program that only judges levels (the page's verdict worker), as
// --check-level does: headless, no game, and without threads unless THREADS.
void HOST_StartJudging(bool threads);

// Ends the process with the given status after writing every output of the run (trace, input
// record, kit call log, sound file).
[[noreturn]] void HOST_Exit(int status);
