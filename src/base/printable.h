// Outside input as messages quote it (script lines, option values, file names, level sources):
// every byte that is not printable ASCII shown as \xNN, so that a quote never sends an escape
// sequence or a NUL to the terminal, and a long one cut to its start.
#pragma once

#include <cstdio>
#include <string>

namespace base {

// TEXT with every byte that is not printable ASCII shown as \xNN (and a backslash as \\).
inline std::string printable(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += (char)c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The most of a line that a message quotes.
constexpr size_t kQuotedBytes = 80;

// The first MAXBYTES bytes of TEXT as printable shows them, and "..." when there is more: a
// line of a megabyte is quoted by its start, not echoed whole.
inline std::string printableStart(const std::string &text, size_t maxBytes = kQuotedBytes) {
    if (text.size() <= maxBytes)
        return printable(text);
    return printable(text.substr(0, maxBytes)) + "...";
}

} // namespace base
