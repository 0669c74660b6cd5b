// The game's spine: start-up, the title menu and the frame loop.
#pragma once

#include "board.h"

class Font;

extern Board boarda;
extern Font *redfont;

void selectPlayer();
int user_select();
void game_loop();
