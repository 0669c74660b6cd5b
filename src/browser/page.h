// What the page's buttons ask of the browser's front end, and what it shows them (page.cpp).
#pragma once

#include "desktop/settings.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The window's actions the page's buttons did since the last call, oldest first.
std::vector<Action> pageTakeActions();
// The settings the page asked to set since the last call, oldest first: each setting's name in
// the settings file and the value asked for (for a flag 1 on, 0 off).
std::vector<std::pair<std::string, long>> pageTakeSettings();
// Tells the page the settings it shows changed: NOW, the values in force.
void pageShowSettings(const SettingValues &now);

// The level editor's touch bar: the keys it typed since the last call, as the keyboard types
// them, and the buttons it pressed since the last call (page.cpp).
std::string pageTakeEditorKeys();
uint16_t pageTakeEditorButtons();
