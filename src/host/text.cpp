/*
 * Each helper works on its arguments alone and keeps no state between calls.
 */
#include "text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace text {

namespace {
constexpr const char *kBlanks = " \t\r";
} // namespace

std::string trim(const std::string &s) {
    size_t a = s.find_first_not_of(kBlanks);
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(kBlanks) - a + 1);
}

std::string lower(std::string s) {
    // tolower is undefined for negative values, so bytes above 0x7F go through unsigned char.
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

bool parseInt(const std::string &s, long lo, long hi, long &out) {
    // strtol takes "" as 0.
    if (s.empty())
        return false;
    errno = 0;
    char *end = nullptr;
    long n = std::strtol(s.c_str(), &end, 10);
    // Blanks alone fail here too, since strtol then leaves end at the start.
    if (errno != 0 || *end != '\0' || n < lo || n > hi)
        return false;
    out = n;
    return true;
}

} // namespace text
