// levelgen SOURCE_DIR OUTPUT_DIR
// Turns every level source SOURCE_DIR/NAME.txt into the level file OUTPUT_DIR/NAME.
#include "levels/levelfile.h"
#include "levels/source.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// Parses the sources in sorted order, encodes each one and writes its bytes to the output
// directory. A source that fails is reported and counted while the rest still go through. Exits
// with 2 for wrong arguments, 1 for no sources or any failure, otherwise 0.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: levelgen SOURCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    const fs::path sourceDir = argv[1], outputDir = argv[2];
    std::error_code ec;
    std::vector<fs::path> sources;
    // With ec, a directory that cannot be opened gives an empty loop instead of an exception.
    for (const auto &entry : fs::directory_iterator(sourceDir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt")
            sources.push_back(entry.path());
    if (ec || sources.empty()) {
        std::fprintf(stderr, "levelgen: no level sources in %s\n", sourceDir.string().c_str());
        return 1;
    }
    // Directory order is unspecified; sorting keeps the messages in the same order on every run.
    std::sort(sources.begin(), sources.end());
    fs::create_directories(outputDir, ec);

    int failures = 0;
    for (const fs::path &source : sources) {
        std::ifstream in(source, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        levels::LevelFile level;
        std::vector<std::string> errors;
        // When the file did not open, the parser is skipped and errors stays empty, which brings
        // up the "cannot read" message.
        if (!in ||
            !levels::parseLevelSource(text.str(), source.filename().string(), level, errors)) {
            if (errors.empty())
                errors.push_back(source.string() + ": cannot read");
            for (const std::string &error : errors)
                std::fprintf(stderr, "%s\n", error.c_str());
            ++failures;
            continue;
        }
        const std::vector<uint8_t> bytes = levels::encodeLevel(level);
        // stem() drops only the last extension: level26.txt gives level26, a.b.txt gives a.b.
        const fs::path target = outputDir / source.stem();
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write\n", target.string().c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
