// Reading the frame trace the headless runner writes: one flat JSON object of numbers a line.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace trace {

// One line of the trace: every key with its number.
using Frame = std::map<std::string, long>;

inline std::vector<Frame> readTrace(const std::string &path) {
    std::vector<Frame> frames;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        Frame fr;
        for (size_t p = line.find('"'); p != std::string::npos; p = line.find('"', p)) {
            size_t e = line.find('"', p + 1);
            fr[line.substr(p + 1, e - p - 1)] = std::strtol(line.c_str() + e + 2, nullptr, 10);
            p = line.find_first_of(",}", e);
        }
        frames.push_back(fr);
    }
    return frames;
}

} // namespace trace
