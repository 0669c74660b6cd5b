// The log tap's line splitter, which the browser's log tap uses too.
#include "logtap.h"

#include <algorithm>
#include <cstring>

// Text without a newline waits in held_ for the next call: "ab", then "c\n", gives the one line
// "abc".
void LineSplitter::feed(const char *data, size_t size, std::vector<std::string> &lines) {
    const char *end = data + size;
    while (data < end) {
        const char *newline = static_cast<const char *>(std::memchr(data, '\n', end - data));
        const char *stop = newline ? newline : end;
        // With held_ full, room is 0 and the bytes up to the newline are dropped.
        size_t room = maxLine_ - held_.size();
        size_t take = std::min((size_t)(stop - data), room);
        held_.append(data, take);
        if (take < (size_t)(stop - data))
            cut_ = true;
        if (!newline)
            return;
        finish(lines);
        data = newline + 1;
    }
}

void LineSplitter::flush(std::vector<std::string> &lines) {
    if (!held_.empty() || cut_)
        finish(lines);
}

void LineSplitter::finish(std::vector<std::string> &lines) {
    // Checked on the joined line, so a "\r\n" split between two calls still loses its '\r'.
    if (!held_.empty() && held_.back() == '\r')
        held_.pop_back();
    lines.push_back(std::move(held_));
    held_.clear();
    cut_ = false;
}
