#include "watch.h"

#include "host/services.h"
#include "res/rom.h"
#include "wii/console.h"

#include <cstdio>
#include <string>

namespace {

std::string routeName(int nr) {
    return "tests/replays/level" + std::to_string(nr) + ".txt";
}

// The route of level NR from the built-in table alone: a file of the host folder by that name
// is none of the game's.
bool readRoute(int nr, std::string &text) {
    const std::string name = routeName(nr);
    for (int i = 0; i < rom_file_count; i++)
        if (name == (const char *)rom_files[i].filename) {
            text.assign((const char *)rom_files[i].start, (size_t)rom_files[i].size);
            return true;
        }
    return false;
}

} // namespace

bool hasRoute(int nr) {
    std::string text;
    return nr >= 0 && readRoute(nr, text);
}

bool playRoute(Board &board, const std::string &text, void (*frame)(void)) {
    const int nr = board.level->getLevelNr();
    const int lives = board.lives;
    if (!hostServices().beginWatch(text, route::kLevelStartFrame))
        return false;
    // From the level's start, as the route was made: a new ball (an explosion or a zip under
    // way when the player asked is not the route's), the banner first, the route's buttons
    // from none held; the lives and the blocks are the game's in progress.
    board.startLevel(*board.level, nr,
                     {StartHow::Banner::kShown, StartHow::Held::kNone, StartHow::Counters::kKept,
                      nullptr, nullptr});
    // Until the route ends, the player stops it, or the level is left (cleared, or lost).
    bool cleared = false;
    while (hostServices().watching() && board.level->getLevelNr() == nr && board.lives >= lives &&
           !board.pause) {
        frame();
        cleared = cleared || board.isLevelFinished();
    }
    hostServices().endWatch();
    return cleared;
}

void watchRouteIfAsked(Board &board, void (*frame)(void)) {
    if (!hostServices().watchAsked() || !board.level)
        return;
    const int nr = board.level->getLevelNr();
    std::string text;
    if (!readRoute(nr, text)) {
        std::printf("Level %d has no route to watch\n", nr);
        return;
    }
    Board::PlayState saved;
    board.savePlay(saved);
    const bool cleared = playRoute(board, text, frame);
    board.restorePlay(saved);
    if (cleared)
        std::printf("That is how level %d is cleared: your turn\n", nr);
    else
        std::printf("Stopped watching level %d\n", nr);
}
