// The page's program: the browser's front end, then the console start-up, as on the desktop.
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
    int rc = HOST_Start(argc, argv, makeBrowserFrontEnd, &levelCommands);
    // The page's link asked for what cannot be (a code that does not decode): its line is said
    // on the page, and the game starts at its title all the same.
    if (rc > 0 && argc > 1) {
        char *plain[] = {argv[0], nullptr};
        rc = HOST_Start(1, plain, makeBrowserFrontEnd, &levelCommands);
    }
    if (rc >= 0)
        return rc;
    __crtmain();
    return 0;
}
