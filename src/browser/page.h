// What the page's buttons ask of the browser's front end, and what it shows them (page.cpp).
#pragma once

#include "desktop/settings.h"

#include <cstdint>
#include <string>
#include <vector>

// The window's actions the page's buttons did since the last call, oldest first.
std::vector<Action> pageTakeActions();
// The colour marks the page asked for since the last call: 1 on, 0 off, -1 no wish.
int pageTakeColourMarks();
// Tells the page the settings it shows changed (the colour marks it reads itself).
void pageShowSettings(int speed);

// The level editor's touch bar: the keys it typed since the last call, as the keyboard types
// them, and the buttons it pressed since the last call (page.cpp).
std::string pageTakeEditorKeys();
uint16_t pageTakeEditorButtons();
