// The game's spine: start-up, the title menu and the frame loop.
#pragma once

#include "board.h"

#include <string>

class Font;

extern Board boarda;
extern Font *redfont;

void selectPlayer();
int user_select();
void game_loop();

// Starts the music and the effects' mixer, once: the game and the level editor both play them.
void game_startSound();

// How a play-test ended: the player left it (the title's "Exit", or STOP said so), cleared the
// level, or lost the game or started a new one.
enum class PlayTestEnd { kLeft, kCleared, kLost };
// Plays level NR from its start as a new game would (the board's pictures loaded first, with
// Board::initialize), with the game's rules, pictures and sounds,
// until it ends as PlayTestEnd says; STOP, when given, is asked once a frame. With ROUTE (a
// replay from the title), the route plays instead of the player, who may stop it with START.
PlayTestEnd game_playTest(int nr, bool (*stop)(void), const std::string *route = nullptr);
