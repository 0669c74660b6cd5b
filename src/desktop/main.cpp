// The desktop program's start-up: reads the command line, chooses the front end and hands over
// to the console start-up, as the kit's start-up code does on the console.
#include "frontend.h"
#include "game/levelsource.h"
#include "host/run.h"
#include "levels/levelfile.h"
#include "levels/readlevel.h"
#include "levels/sharecode.h"
#include "solver/commands.h"

extern "C" void __crtmain(void);

// The level commands of the command line, on the game's level code.
static const LevelCommands levelCommands = {
    levels::fileProblem,       levels::readLevelFile, levels::encodeShareCode,
    levels::decodeCodeIn,      solver::checkCommand,  levelsource::kFirstPlayerLevel,
    levelsource::levelFileName};

int main(int argc, char **argv) {
    int rc = HOST_Start(argc, argv, makeSdlFrontEnd, &levelCommands);
    if (rc >= 0)
        return rc;
    __crtmain();
    return 0;
}
