// Watching how a level is cleared: the player asks (the window's help card), and the game plays
// the level's built-in route from the level's start on a copy of the game in progress, then
// gives that game back as it was: the level, the lives, the blocks, the ball.
#pragma once

#include "board.h"
#include "playrules.h"

#include <string>

// Where the routes live in the built-in file table: the replays the tests play, one to a
// built-in level.
namespace route {
// A route starts at the title: "1 Player" is chosen with A on its frame 3, the first of the
// level's banner, and play starts kBannerAtStart frames later.
constexpr long kLevelStartFrame = 3;
// The route's frames before play, as an input script writes them: the title's, the A that
// chooses "1 Player", the rest of the banner. The level solver's replays start with them.
inline std::string leadIn() {
    return std::to_string(kLevelStartFrame - 1) + " -\n1 A\n" +
           std::to_string(playrules::kBannerAtStart - 1) + " -\n";
}
} // namespace route

// Whether level NR has a route built in.
bool hasRoute(int nr);
// Plays ROUTE (a replay from the title, as the built-in routes are) on BOARD from the start of
// the level in play, drawing each frame with FRAME, until it ends, the player stops it, or the
// level is left; true when the level was cleared. BOARD stays where the route left it.
bool playRoute(Board &board, const std::string &route, void (*frame)(void));
// Plays the route of the level in play on BOARD, drawing each frame with FRAME (the game loop's
// body), when the player asked for it; afterwards BOARD is as it was.
void watchRouteIfAsked(Board &board, void (*frame)(void));
