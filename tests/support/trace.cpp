/*
 * Parses flat JSON lines of whole numbers into Frames with a small scanner, and finds keys by
 * searching the entries in order. A line the scanner rejects becomes an empty Frame, which
 * readTrace still keeps so that positions go on matching line numbers.
 */
#include "support/trace.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace support {

bool Frame::has(const std::string &key) const {
    for (const Entry &e : entries_)
        if (e.first == key)
            return true;
    return false;
}

// When a key stands twice in a line, the first one counts.
long Frame::at(const std::string &key) const {
    for (const Entry &e : entries_)
        if (e.first == key)
            return e.second;
    throw std::out_of_range("no key \"" + key + "\" in the trace line");
}

Frame parseTraceLine(const std::string &line) {
    if (line.size() < 2 || line.front() != '{' || line.back() != '}')
        return {};
    std::vector<Frame::Entry> entries;
    size_t i = 1;
    // Each round takes one key and its number: in {"a":1,"b":-2} the first leaves i on the quote
    // before b, the second on the closing brace.
    while (line[i] != '}') {
        size_t close = line.find('"', i + 1);
        if (line[i] != '"' || close == std::string::npos || line[close + 1] != ':')
            return {};
        const char *number = line.c_str() + close + 2;
        char *end = nullptr;
        long value = std::strtol(number, &end, 10);
        if (end == number)
            return {};
        entries.emplace_back(line.substr(i + 1, close - i - 1), value);
        i = (size_t)(end - line.c_str());
        // A comma is accepted just before another key, so {"a":1,} is rejected; so is 1.5, where
        // strtol stops at the point.
        if (line[i] == ',' && line[i + 1] == '"')
            i++;
        else if (line[i] != '}')
            return {};
    }
    // A brace met before the last character, as in {"a":1}}, means that more text follows the
    // object.
    if (i != line.size() - 1)
        return {};
    return Frame(std::move(entries));
}

std::vector<Frame> readTrace(const std::string &path) {
    std::vector<Frame> frames;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);)
        frames.push_back(parseTraceLine(line));
    return frames;
}

} // namespace support
