/*
 * Turns the editor's level into text sources and recovery copies, reading and writing files
 * through the host services. At closing, keepUnsaved takes the first free recovery name; at the
 * next start, unsavedCopies looks through the same names and unsavedNote makes one line of what it
 * found. An ordinary save asks sourceOver for its text, which depends on what the target path
 * already holds. The functions share no state: the names built by unsavedCopy are what ties one
 * run to the next.
 */
#include "editorfiles.h"

#include "levels/sharecode.h"
#include "levels/source.h"

#include "host/services.h"

#include <algorithm>

namespace editor {

using levels::encodeLevel;
using levels::encodeShareCode;
using levels::formatLevelSource;
using levels::LevelFile;
using levels::parseLevelSource;
using levels::rewriteLevelSource;

std::string unsavedCopy(const std::string &folder, int k) {
    return folder + "/levels/unsaved" + (k > 1 ? "-" + std::to_string(k) : "") + ".txt";
}

std::vector<std::string> unsavedCopies(const std::string &folder) {
    std::vector<std::string> copies;
    if (folder.empty())
        return copies;
    // Every number is tried, so a copy is still found after a gap, as when unsaved.txt is gone and
    // unsaved-2.txt is left.
    for (int k = 1; k <= kUnsavedCopies; k++) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (hostServices().readFile(unsavedCopy(folder, k), 1 << 16, bytes, error))
            copies.push_back(unsavedCopy(folder, k));
    }
    return copies;
}

// Paths are compared as text, so OPENED is left out only when spelled just as unsavedCopy builds
// it.
std::string unsavedNote(const std::vector<std::string> &copies, const std::string &opened) {
    std::vector<std::string> names;
    for (const std::string &copy : copies)
        if (copy != opened)
            names.push_back(copy);
    if (names.empty())
        return "";
    if (names.size() == 1)
        return "Changes not saved last time are kept in " + names.front() + ": --edit it to go on";
    // Several: their folder, and the first few by name.
    const std::string &first = names.front();
    // Relies on a slash in each name, which unsavedCopy always puts there; the folder named is the
    // first copy's.
    const size_t slash = first.find_last_of('/');
    std::string list;
    const size_t shown = names.size() > 3 ? 3 : names.size();
    for (size_t i = 0; i < shown; i++) {
        // " and " comes before the last name only when none is left out: three give "a, b and c",
        // five give "a, b, c and 2 more".
        list += i == 0 ? "" : i + 1 == shown && shown == names.size() ? " and " : ", ";
        list += names[i].substr(slash + 1);
    }
    if (shown < names.size())
        list += " and " + std::to_string(names.size() - shown) + " more";
    return "Changes not saved before are kept in " + std::to_string(names.size()) + " files in " +
           first.substr(0, slash) + ": " + list + ": --edit one to go on";
}

std::string keepUnsaved(const std::string &folder, const std::string &source,
                        const LevelFile &level) {
    // Stands as the reason when FOLDER is empty, since the loop then never runs.
    std::string why = "there is no data folder (neither XDG_DATA_HOME nor HOME is set)";
    const std::vector<uint8_t> bytes(source.begin(), source.end());
    for (int k = 1; !folder.empty(); k++) {
        if (k > kUnsavedCopies) {
            why = std::to_string(kUnsavedCopies) + " recovery copies are in " + folder +
                  "/levels already";
            break;
        }
        bool taken = false;
        if (hostServices().saveNewLevel(bytes, unsavedCopy(folder, k), taken, why))
            return "the changes not saved are kept in " + unsavedCopy(folder, k);
        // Only a taken name leads on to the next number; another failure ends the search with its
        // reason in why.
        if (!taken)
            break;
    }
    return "the changes not saved could not be kept (" + why +
           "); their level code: " + encodeShareCode(encodeLevel(level));
}

std::string sourceOver(const std::string &path, const LevelFile &level,
                       const std::string &comment) {
    std::vector<uint8_t> bytes;
    std::string error;
    LevelFile there;
    std::vector<std::string> errors;
    if (!path.empty() && hostServices().readFile(path, 1 << 16, bytes, error)) {
        const std::string text(bytes.begin(), bytes.end());
        // The parse only decides whether the old text can be kept; the level read into there is
        // not used.
        if (parseLevelSource(text, path, there, errors)) {
            // COMMENT's lines first, as formatLevelSource writes them.
            std::string lines;
            // The min covers a last line without a newline: "a\n\nb" becomes "# a", "#" and "# b".
            for (size_t at = 0; at < comment.size();) {
                const size_t end = std::min(comment.find('\n', at), comment.size());
                lines += end == at ? "#\n" : "# " + comment.substr(at, end - at) + "\n";
                at = end + 1;
            }
            return lines + rewriteLevelSource(text, level);
        }
    }
    return formatLevelSource(level, comment);
}

} // namespace editor
