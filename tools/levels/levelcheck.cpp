// levelcheck [--open NAME]... FILE...
// Checks built-in level files. Prints one line per problem ("FILE: problem") and exits with 1
// when there is any. NAME (a file's base name, e.g. level26) marks a level whose frame is open
// on purpose. Whether a level can be cleared in play is levelsolve's to find out.
#include "levels/levelfile.h"
#include "levels/rules.h"
#include "toolrun.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

std::string baseName(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char **argv) {
    std::set<std::string> openFrames;
    std::vector<std::string> files;
    toolrun::readArguments(argc, argv,
                           {{"--open",
                             {},
                             [&](const char *name) {
                                 openFrames.insert(name);
                                 return true;
                             }}},
                           [&](const char *file) {
                               files.emplace_back(file);
                               return true;
                           });
    if (files.empty()) {
        std::fprintf(stderr, "usage: levelcheck [--open NAME]... FILE...\n");
        return 2;
    }

    int problemCount = 0;
    for (const std::string &file : files) {
        std::vector<std::string> problems;
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes;
        if (in)
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        levels::LevelFile level;
        std::string error;
        if (!in.is_open() || in.bad()) {
            problems.push_back("cannot read the file");
        } else if (!levels::decodeLevelAsIs(bytes, level, error)) {
            problems = levels::checkFileSize(bytes.size());
            problems.push_back(error);
        } else {
            problems = levels::checkFileSize(bytes.size());
            levels::CheckOptions options;
            options.openFrame = openFrames.count(baseName(file)) != 0;
            for (const std::string &p : levels::checkLevel(level, options))
                problems.push_back(p);
        }
        for (const std::string &p : problems)
            std::printf("%s: %s\n", file.c_str(), p.c_str());
        problemCount += static_cast<int>(problems.size());
    }
    return problemCount == 0 ? 0 : 1;
}
