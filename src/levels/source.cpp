#include "source.h"

#include "legend.h"

#include "base/printable.h"

#include <array>
#include <cstdlib>
#include <sstream>

namespace levels {

namespace {

// Carriage returns go too, so text with CRLF line ends parses the same. Grid rows also pass
// through here, so a space cannot serve as a row's last cell: the row would come out short.
std::string trimRight(const std::string &s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r'))
        --end;
    return s.substr(0, end);
}

// Accepts a word only when strtol reads it to its end: "12" passes, "12x" does not. A number too
// large for a long comes back as the nearest limit of long, which the range test turns down. VALUE
// changes only on success.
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

// The header lines' fields; "start" and "position" say the same one.
enum Field { kSize, kLayout, kStart, kColor, kDirection, kTrailing, kFields };

// One header line read: its field and its values, the start in level units.
struct Header {
    Field field = kFields;
    int a = 0, b = 0;
    bool operator==(const Header &o) const { return field == o.field && a == o.a && b == o.b; }
};

// Reads the header line LINE (no comment at its end); false for a line that is none.
bool readHeader(const std::string &line, Header &h) {
    std::istringstream words(line);
    std::string key, a, b, extra;
    words >> key >> a >> b >> extra;
    int va = 0, vb = 0;
    if (key == "size" && parseInt(a, va) && parseInt(b, vb) && va >= 1 && va <= kColumns &&
        vb >= 1 && vb <= kRows && extra.empty()) {
        h = {kSize, va, vb};
    } else if (key == "layout" && a == "short" && b.empty()) {
        h = {kLayout, 1, 0};
    } else if ((key == "start" || key == "position") && parseInt(a, va) && parseInt(b, vb) &&
               extra.empty()) {
        // "start" names a cell, the ball sitting 2 units inside it; "position" gives units.
        const int scale = key == "start" ? kCellUnits : 1;
        const int inset = key == "start" ? kStartInset : 0;
        h = {kStart, va * scale + inset, vb * scale + inset};
    } else if (key == "color" && parseInt(a, va) && b.empty()) {
        h = {kColor, va, 0};
    } else if (key == "direction" && b.empty() && (a == "down" || a == "up")) {
        h = {kDirection, a == "down" ? 1 : -1, 0};
    } else if (key == "trailing" && parseInt(a, va) && va >= 0 && va <= 16 && b.empty()) {
        h = {kTrailing, va, 0};
    } else {
        return false;
    }
    return true;
}

// The columns and rows of LEVEL's grid as its source gives them: the full 20 x 16 for size
// words that describe no grid inside the array.
void sourceSize(const LevelFile &level, int &columns, int &rows) {
    const bool sized =
        level.width >= 0 && level.width < kColumns && level.height >= 0 && level.height < kRows;
    columns = sized ? level.width + 1 : kColumns;
    rows = sized ? level.height + 1 : kRows;
}

// LEVEL's header lines as formatLevelSource writes them, by field; "" for a field not written.
std::array<std::string, kFields> headerLines(const LevelFile &level) {
    std::array<std::string, kFields> lines;
    int columns = 0, rows = 0;
    sourceSize(level, columns, rows);
    if (columns != kColumns || rows != kRows)
        lines[kSize] = "size " + std::to_string(columns) + " " + std::to_string(rows);
    if (level.shortLayout) {
        lines[kLayout] = "layout short";
    } else {
        const int cellX = (level.startX - kStartInset) / kCellUnits;
        const int cellY = (level.startY - kStartInset) / kCellUnits;
        if (level.startX >= kStartInset && level.startY >= kStartInset &&
            cellX * kCellUnits + kStartInset == level.startX &&
            cellY * kCellUnits + kStartInset == level.startY)
            lines[kStart] = "start " + std::to_string(cellX) + " " + std::to_string(cellY);
        else
            lines[kStart] =
                "position " + std::to_string(level.startX) + " " + std::to_string(level.startY);
        lines[kColor] = "color " + std::to_string(level.startColor);
        lines[kDirection] = std::string("direction ") + (level.startDirection < 0 ? "up" : "down");
    }
    if (level.trailingBytes != 1)
        lines[kTrailing] = "trailing " + std::to_string(level.trailingBytes);
    return lines;
}

// What LEVEL has for FIELD, as a header line for it reads, written or not.
Header valueOf(const LevelFile &level, Field field) {
    int columns = 0, rows = 0;
    sourceSize(level, columns, rows);
    switch (field) {
    case kSize:
        return {kSize, columns, rows};
    case kLayout:
        return {kLayout, level.shortLayout ? 1 : 0, 0};
    case kStart:
        return {kStart, level.startX, level.startY};
    case kColor:
        return {kColor, level.startColor, 0};
    case kDirection:
        return {kDirection, level.startDirection < 0 ? -1 : 1, 0};
    default:
        return {kTrailing, level.trailingBytes, 0};
    }
}

// LEVEL's grid rows, a legend character a cell.
std::vector<std::string> gridRows(const LevelFile &level) {
    int columns = 0, rows = 0;
    sourceSize(level, columns, rows);
    std::vector<std::string> lines((size_t)rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const LegendEntry *entry = legendForCode(level.at(x, y));
            lines[(size_t)y] += entry ? entry->cell : kUnknownCell;
        }
    return lines;
}

} // namespace

int codeForCell(char c) {
    const LegendEntry *entry = legendForCell(c);
    return entry ? entry->code : -1;
}

bool parseLevelSource(const std::string &text, const std::string &name, LevelFile &level,
                      std::vector<std::string> &errors) {
    level = LevelFile{};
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
        const std::string words = line.substr(0, line.find('#'));
        std::istringstream first(words);
        std::string key, rest;
        first >> key >> rest;
        Header h;
        if (key == "grid" && rest.empty()) {
            row = 0;
        } else if (!readHeader(words, h) || (h.field == kSize && row >= 0)) {
            fail("cannot read '" + base::printableStart(line) + "'");
        } else if (h.field == kSize) {
            // A grid smaller than the 20 x 16 of the built-in levels, in its top-left corner.
            columns = h.a;
            rows = h.b;
            level.width = columns - 1;
            level.height = rows - 1;
        } else if (h.field == kLayout) {
            level.shortLayout = true;
        } else if (h.field == kStart) {
            level.startX = h.a;
            level.startY = h.b;
            haveStart = true;
        } else if (h.field == kColor) {
            level.startColor = h.a;
            haveColor = true;
        } else if (h.field == kDirection) {
            level.startDirection = h.a;
            haveDirection = true;
        } else {
            level.trailingBytes = h.a;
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

std::string formatLevelSource(const LevelFile &level, const std::string &comment) {
    std::ostringstream out;
    if (!comment.empty()) {
        std::istringstream lines(comment);
        std::string line;
        while (std::getline(lines, line))
            out << (line.empty() ? "#" : "# " + line) << "\n";
    }
    for (const std::string &line : headerLines(level))
        if (!line.empty())
            out << line << "\n";
    out << "\ngrid\n";
    for (const std::string &row : gridRows(level))
        out << row << "\n";
    return out.str();
}

std::string rewriteLevelSource(const std::string &source, const LevelFile &level) {
    LevelFile old;
    std::vector<std::string> errors;
    if (!parseLevelSource(source, "", old, errors))
        return formatLevelSource(level, "");
    const std::array<std::string, kFields> header = headerLines(level);
    const std::vector<std::string> grid = gridRows(level);
    int oldColumns = 0, oldRows = 0;
    sourceSize(old, oldColumns, oldRows);
    // The source's lines with their ends; new lines end as its first line does.
    std::vector<std::string> lines;
    for (size_t at = 0; at < source.size();) {
        const size_t end = source.find('\n', at);
        const size_t next = end == std::string::npos ? source.size() : end + 1;
        lines.push_back(source.substr(at, next - at));
        at = next;
    }
    const std::string eol =
        lines.front().size() >= 2 && lines.front()[lines.front().size() - 2] == '\r' ? "\r\n"
                                                                                     : "\n";
    auto isHeader = [](const std::string &line) { return !line.empty() && line[0] != '#'; };
    // New header lines go after the source's last one before the grid.
    size_t gridLine = 0, insertBefore = 0;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string t = trimRight(lines[i].substr(0, lines[i].find('\n')));
        std::istringstream words(t.substr(0, t.find('#')));
        std::string key;
        words >> key;
        if (key == "grid" && isHeader(t)) {
            gridLine = i;
            break;
        }
        if (isHeader(t))
            insertBefore = i + 1;
    }
    if (insertBefore == 0)
        insertBefore = gridLine;

    std::array<bool, kFields> written{};
    std::string out;
    auto put = [&out, &eol](const std::string &line) {
        if (!out.empty() && out.back() != '\n')
            out += eol;
        out += line + eol;
    };
    auto addMissing = [&] {
        for (int f = 0; f < kFields; f++)
            if (!written[f] && !header[f].empty())
                put(header[f]);
        written.fill(true);
    };
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &raw = lines[i];
        const std::string t = trimRight(raw.substr(0, raw.find('\n')));
        if (i == insertBefore)
            addMissing();
        if (i > gridLine && i <= gridLine + (size_t)oldRows) {
            // A grid row: kept as it is when the level's row is the same.
            const size_t row = i - gridLine - 1;
            if (row < grid.size() && t == grid[row])
                out += raw;
            else if (row < grid.size())
                put(grid[row]);
            if (row + 1 == (size_t)oldRows)
                for (size_t more = (size_t)oldRows; more < grid.size(); more++)
                    put(grid[more]);
            continue;
        }
        if (!isHeader(t) || i >= gridLine) {
            out += raw; // comments, blank lines, the grid line and the comments after the grid
            continue;
        }
        const size_t hash = t.find('#');
        Header was;
        readHeader(t.substr(0, hash), was);
        written[was.field] = true;
        if (was == valueOf(level, was.field)) {
            out += raw; // says what the level has, if in words of its own ("trailing 1")
            continue;
        }
        const std::string &line = header[was.field];
        if (line.empty())
            continue; // a field the level no longer has
        // Said again, its comment kept at its column.
        if (hash == std::string::npos)
            put(line);
        else
            put(line + std::string(hash > line.size() ? hash - line.size() : 1, ' ') +
                t.substr(hash));
    }
    return out;
}

} // namespace levels
