// Small helpers for reading the words people type: command lines, input scripts, the settings
// file and key names all read them the same way.
#pragma once

#include <string>

namespace text {

// S without the blanks (spaces, tabs, carriage returns) at either end.
std::string trim(const std::string &s);

// S with its letters in lower case (names are matched without regard to case).
std::string lower(std::string s);

// Reads S as a whole decimal number from LO to HI into OUT. As strtol, it allows white space
// and a sign in front; nothing may follow the digits. False, with OUT untouched, otherwise.
bool parseInt(const std::string &s, long lo, long hi, long &out);

} // namespace text
