// What the page's buttons ask of the browser's front end, and what it shows them (page.cpp).
#pragma once

#include "desktop/settings.h"

#include <vector>

// The window's actions the page's buttons did since the last call, oldest first.
std::vector<Action> pageTakeActions();
// The colour marks the page asked for since the last call: 1 on, 0 off, -1 no wish.
int pageTakeColourMarks();
// Tells the page the settings it shows changed (the colour marks it reads itself).
void pageShowSettings(int speed);
