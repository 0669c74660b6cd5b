/*
 * Builds the text for a level's source and leaves writing it to the caller.
 */
#include "editorfiles.h"

#include "source.h"

#include "host/services.h"

namespace levels {

std::string sourceOver(const std::string &path, const Level &level, const std::string &comment) {
    std::vector<uint8_t> bytes;
    std::string error;
    Level there;
    std::vector<std::string> errors;
    if (!path.empty() && HOST_ReadFile(path, 1 << 16, bytes, error)) {
        const std::string text(bytes.begin(), bytes.end());
        // The parsed level itself goes unused: parsing only decides whether the old text can be
        // rewritten.
        if (parseLevelSource(text, path, there, errors))
            return (comment.empty() ? "" : "# " + comment + "\n") + rewriteLevelSource(text, level);
    }
    // An empty path, a failed read and a failed parse all end here, their errors dropped.
    return formatLevelSource(level, comment);
}

} // namespace levels
