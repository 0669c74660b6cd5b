#include "source.h"

#include <cstdlib>
#include <sstream>

namespace levels {

namespace {

struct CellChar {
    char c;
    int code;
};

// The legend; README.md shows the same table for level authors. Digits 0-8 and the letters
// A-I and a-i, one per colour, are handled in codeForCell.
// clang-format off
constexpr CellChar kLegend[] = {
    {'.',  kEmpty},            // empty
    {'X',  kDeadly},           // skull
    {'%',  kFiller},           // filler, for space the ball never gets to
    {'/',  kFrameTopLeft},     // frame: top-left corner
    {'-',  kFrameTop},         // frame: top edge
    {'\\', kFrameTopRight},    // frame: top-right corner
    {'[',  kFrameLeft},        // frame: left side
    {']',  kFrameRight},       // frame: right side
    {'L',  kFrameBottomLeft},  // frame: bottom-left corner
    {'_',  kFrameBottom},      // frame: bottom edge
    {'J',  kFrameBottomRight}, // frame: bottom-right corner
    {'#',  kBrickWall},        // brick wall
    {'*',  kWallPost},         // free-standing wall piece, also the corner post of a bar box
    {'=',  kBarHorizontal},    // horizontal bar
    {'|',  kBarVertical},      // vertical bar
    {'<',  kBarLeftEnd},       // left end of a horizontal bar
    {'>',  kBarRightEnd},      // right end of a horizontal bar
    {'+',  kBarJunction},      // junction where bars meet or cross
};
// clang-format on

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
    if (c >= '0' && c <= '8')
        return kDestroyableFirst + (c - '0');
    if (c >= 'A' && c <= 'I')
        return kColourBlockFirst + (c - 'A');
    if (c >= 'a' && c <= 'i')
        return kMovableFirst + (c - 'a');
    for (const CellChar &entry : kLegend)
        if (entry.c == c)
            return entry.code;
    return -1;
}

bool parseLevelSource(const std::string &text, const std::string &name, Level &level,
                      std::vector<std::string> &errors) {
    level = Level{};
    const size_t errorsBefore = errors.size();
    std::istringstream in(text);
    std::string raw;
    int lineNr = 0;
    int row = -1; // -1 until the "grid" line, then the next row to read
    bool haveStart = false, haveColor = false, haveDirection = false;

    auto fail = [&](const std::string &message) {
        errors.push_back(name + ":" + std::to_string(lineNr) + ": " + message);
    };

    while (std::getline(in, raw)) {
        ++lineNr;
        const std::string line = trimRight(raw);
        if (row >= 0 && row < kRows) {
            // Grid rows are taken literally, so that a row may begin with '#'.
            if (line.size() != kColumns) {
                fail("grid row " + std::to_string(row) + " has " + std::to_string(line.size()) +
                     " cells, expected 20");
            } else {
                for (int x = 0; x < kColumns; ++x) {
                    const int code = codeForCell(line[x]);
                    if (code < 0)
                        fail("unknown cell '" + std::string(1, line[x]) + "' in column " +
                             std::to_string(x));
                    else
                        level.set(x, row, code);
                }
            }
            ++row;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        if (row >= kRows) {
            fail("text after the 16 grid rows");
            continue;
        }

        // A header line may end in a comment.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string key, a, b, extra;
        words >> key >> a >> b >> extra;
        int va = 0, vb = 0;
        if (key == "grid" && a.empty()) {
            row = 0;
        } else if (key == "layout" && a == "short" && b.empty()) {
            level.shortLayout = true;
        } else if ((key == "start" || key == "position") && parseInt(a, va) && parseInt(b, vb) &&
                   extra.empty()) {
            // "start" names a cell, the ball sitting 2 units inside it; "position" gives units.
            const int scale = key == "start" ? kCellUnits : 1;
            const int inset = key == "start" ? 2 : 0;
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
            fail("cannot read '" + line + "'");
        }
    }

    if (row < 0)
        errors.push_back(name + ": no 'grid' line");
    else if (row < kRows)
        errors.push_back(name + ": the grid has " + std::to_string(row) + " rows, expected 16");
    if (!level.shortLayout && !(haveStart && haveColor && haveDirection))
        errors.push_back(name + ": 'start' (or 'position'), 'color' and 'direction' are needed");
    if (level.shortLayout && (haveStart || haveColor || haveDirection))
        errors.push_back(name + ": the short layout has no start fields");
    return errors.size() == errorsBefore;
}

} // namespace levels
