// Watching how a level is cleared: the player asks (the window's help card), and the game plays
// the level's built-in route from the level's start on a copy of the game in progress, then
// gives that game back as it was: the level, the lives, the blocks, the ball.
#pragma once

#include "board.h"

// Where the routes live in the built-in file table: the replays the tests play, one to a
// built-in level.
namespace route {
// A route starts at the title: "1 Player" is chosen on its frame 3, the first of the level's
// banner, and play starts kBannerAtStart frames later.
constexpr long kLevelStartFrame = 3;
} // namespace route

// Whether level NR has a route built in.
bool hasRoute(int nr);
// Plays the route of the level in play on BOARD, drawing each frame with FRAME (the game loop's
// body), when the player asked for it; afterwards BOARD is as it was.
void watchRouteIfAsked(Board &board, void (*frame)(void));
