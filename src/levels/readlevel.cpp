/*
 * Picks the reader for a level by its file name, text source or binary, and words the failure as
 * one line. readLevelFile builds on readLevel and hands back file bytes instead of the struct.
 */
#include "readlevel.h"

#include "source.h"

#include "base/printable.h"

namespace levels {

bool isSourceName(const std::string &name) {
    static const std::string kEnding = ".txt";
    // The length test comes first so that the subtraction cannot wrap; the match is
    // case-sensitive, so "a.TXT" is read as binary.
    return name.size() >= kEnding.size() &&
           name.compare(name.size() - kEnding.size(), kEnding.size(), kEnding) == 0;
}

bool readLevel(const std::string &name, const std::vector<uint8_t> &bytes, LevelFile &level,
               std::string &error) {
    if (isSourceName(name)) {
        std::vector<std::string> errors;
        if (parseLevelSource(std::string(bytes.begin(), bytes.end()), name, level, errors))
            return true;
        error = errors.empty() ? base::printable(name) + ": not a level source" : errors.front();
        return false;
    }
    if (decodeLevel(bytes, level, error))
        return true;
    error = base::printable(name) + ": not a level: " + error;
    return false;
}

bool readLevelFile(const std::string &name, const std::vector<uint8_t> &bytes,
                   std::vector<uint8_t> &file, std::string &error) {
    LevelFile level;
    if (!readLevel(name, bytes, level, error))
        return false;
    // A binary file is passed on byte for byte, because encoding it again would pad a smaller grid
    // to 320 cells. The check after it matters for sources, whose encoded bytes have not been
    // through fileProblem yet.
    file = isSourceName(name) ? encodeLevel(level) : bytes;
    const std::string problem = fileProblem(file);
    if (problem.empty())
        return true;
    error = base::printable(name) + ": the game would not play its level: " + problem;
    return false;
}

} // namespace levels
