#include "source.h"

#include "legend.h"

#include "base/printable.h"

#include <cstdlib>
#include <sstream>

namespace levels {

namespace {

std::string trimRight(const std::string &s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r'))
        --end;
    return s.substr(0, end);
}

bool parseInt(const std::string &word, int &value) {
    if (word.empty())
        return false;
    char *end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || v < -100000 || v > 100000)
        return false;
    value = static_cast<int>(v);
    return true;
}

} // namespace

int codeForCell(char c) {
    const LegendEntry *entry = legendForCell(c);
    return entry ? entry->code : -1;
}

bool parseLevelSource(const std::string &text, const std::string &name, Level &level,
                      std::vector<std::string> &errors) {
    level = Level{};
    const size_t errorsBefore = errors.size();
    std::istringstream in(text);
    std::string raw;
    int lineNr = 0;
    int row = -1; // -1 until the "grid" line, then the next row to read
    int columns = kColumns, rows = kRows;
    bool haveStart = false, haveColor = false, haveDirection = false;

    // The name and the source's text are outside input: quoted with their control bytes
    // escaped, a long line by its start.
    using base::printable;
    const std::string shownName = printable(name);
    auto fail = [&](const std::string &message) {
        errors.push_back(shownName + ":" + std::to_string(lineNr) + ": " + message);
    };

    while (std::getline(in, raw)) {
        ++lineNr;
        const std::string line = trimRight(raw);
        if (row >= 0 && row < rows) {
            // Grid rows are taken literally, so that a row may begin with '#'.
            if (line.size() != static_cast<size_t>(columns)) {
                fail("grid row " + std::to_string(row) + " has " + std::to_string(line.size()) +
                     " cells, expected " + std::to_string(columns));
            } else {
                for (int x = 0; x < columns; ++x) {
                    const int code = codeForCell(line[x]);
                    if (code < 0)
                        fail("unknown cell '" + printable(std::string(1, line[x])) +
                             "' in column " + std::to_string(x));
                    else
                        level.set(x, row, code);
                }
            }
            ++row;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (row >= rows) {
            fail("text after the " + std::to_string(rows) + " grid rows");
            continue;
        }

        // A header line may end in a comment.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key, a, b, extra;
        words >> key >> a >> b >> extra;
        int va = 0, vb = 0;
        if (key == "grid" && a.empty()) {
            row = 0;
        } else if (key == "size" && row < 0 && parseInt(a, va) && parseInt(b, vb) && va >= 1 &&
                   va <= kColumns && vb >= 1 && vb <= kRows && extra.empty()) {
            // A grid smaller than the 20 x 16 of the built-in levels, in its top-left corner.
            columns = va;
            rows = vb;
            level.width = columns - 1;
            level.height = rows - 1;
        } else if (key == "layout" && a == "short" && b.empty()) {
            level.shortLayout = true;
        } else if ((key == "start" || key == "position") && parseInt(a, va) && parseInt(b, vb) &&
                   extra.empty()) {
            // "start" names a cell, the ball sitting 2 units inside it; "position" gives units.
            const int scale = key == "start" ? kCellUnits : 1;
            const int inset = key == "start" ? kStartInset : 0;
            level.startX = va * scale + inset;
            level.startY = vb * scale + inset;
            haveStart = true;
        } else if (key == "color" && parseInt(a, va) && b.empty()) {
            level.startColor = va;
            haveColor = true;
        } else if (key == "direction" && b.empty() && (a == "down" || a == "up")) {
            level.startDirection = a == "down" ? 1 : -1;
            haveDirection = true;
        } else if (key == "trailing" && parseInt(a, va) && va >= 0 && va <= 16 && b.empty()) {
            level.trailingBytes = va;
        } else {
            fail("cannot read '" + base::printableStart(line) + "'");
        }
    }

    if (row < 0)
        errors.push_back(shownName + ": no 'grid' line");
    else if (row < rows)
        errors.push_back(shownName + ": the grid has " + std::to_string(row) + " rows, expected " +
                         std::to_string(rows));
    if (!level.shortLayout && !(haveStart && haveColor && haveDirection))
        errors.push_back(shownName +
                         ": 'start' (or 'position'), 'color' and 'direction' are needed");
    if (level.shortLayout && (haveStart || haveColor || haveDirection))
        errors.push_back(shownName + ": the short layout has no start fields");
    return errors.size() == errorsBefore;
}

std::string formatLevelSource(const Level &level, const std::string &comment) {
    std::ostringstream out;
    if (!comment.empty()) {
        std::istringstream lines(comment);
        std::string line;
        while (std::getline(lines, line))
            out << (line.empty() ? "#" : "# " + line) << "\n";
    }
    // Size words that describe no grid inside the array are not written: the full grid is.
    const bool sized =
        level.width >= 0 && level.width < kColumns && level.height >= 0 && level.height < kRows;
    const int columns = sized ? level.width + 1 : kColumns;
    const int rows = sized ? level.height + 1 : kRows;
    if (columns != kColumns || rows != kRows)
        out << "size " << columns << " " << rows << "\n";
    if (level.shortLayout) {
        out << "layout short\n";
    } else {
        const int cellX = (level.startX - kStartInset) / kCellUnits;
        const int cellY = (level.startY - kStartInset) / kCellUnits;
        if (level.startX >= kStartInset && level.startY >= kStartInset &&
            cellX * kCellUnits + kStartInset == level.startX &&
            cellY * kCellUnits + kStartInset == level.startY)
            out << "start " << cellX << " " << cellY << "\n";
        else
            out << "position " << level.startX << " " << level.startY << "\n";
        out << "color " << level.startColor << "\n";
        out << "direction " << (level.startDirection < 0 ? "up" : "down") << "\n";
    }
    if (level.trailingBytes != 1)
        out << "trailing " << level.trailingBytes << "\n";
    out << "\ngrid\n";
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const LegendEntry *entry = legendForCode(level.at(x, y));
            out << (entry ? entry->cell : kUnknownCell);
        }
        out << "\n";
    }
    return out.str();
}

} // namespace levels
