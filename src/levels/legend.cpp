/*
 * Translates between the characters of a level's text form, the numeric block codes and a
 * description in words. One constant table holds all three, so both lookups scan the same rows and
 * a character found from a code leads back to that code. Callers can also walk the table from
 * legendBegin to legendEnd. Colour names sit in a separate array indexed by colour number. Nothing
 * here changes at run time, so calls can come in any order.
 */
#include "legend.h"

namespace levels {

namespace {

using namespace blockcode;

// tools/levels/README.md shows the same table for level authors.
// clang-format off
constexpr LegendEntry kLegend[] = {
    {'.',  kEmpty,                "empty"},
    {'0',  kDestroyableFirst + 0, "destroyable block of colour 0 (red)"},
    {'1',  kDestroyableFirst + 1, "destroyable block of colour 1 (dark blue)"},
    {'2',  kDestroyableFirst + 2, "destroyable block of colour 2 (pink)"},
    {'3',  kDestroyableFirst + 3, "destroyable block of colour 3 (green)"},
    {'4',  kDestroyableFirst + 4, "destroyable block of colour 4 (orange)"},
    {'5',  kDestroyableFirst + 5, "destroyable block of colour 5 (purple)"},
    {'6',  kDestroyableFirst + 6, "destroyable block of colour 6 (yellow)"},
    {'7',  kDestroyableFirst + 7, "destroyable block of colour 7 (cyan)"},
    {'8',  kDestroyableFirst + 8, "destroyable block of colour 8 (light blue)"},
    {'A',  kColourBlockFirst + 0, "colour block: the ball takes colour 0 (red)"},
    {'B',  kColourBlockFirst + 1, "colour block: the ball takes colour 1 (dark blue)"},
    {'C',  kColourBlockFirst + 2, "colour block: the ball takes colour 2 (pink)"},
    {'D',  kColourBlockFirst + 3, "colour block: the ball takes colour 3 (green)"},
    {'E',  kColourBlockFirst + 4, "colour block: the ball takes colour 4 (orange)"},
    {'F',  kColourBlockFirst + 5, "colour block: the ball takes colour 5 (purple)"},
    {'G',  kColourBlockFirst + 6, "colour block: the ball takes colour 6 (yellow)"},
    {'H',  kColourBlockFirst + 7, "colour block: the ball takes colour 7 (cyan)"},
    {'I',  kColourBlockFirst + 8, "colour block: the ball takes colour 8 (light blue)"},
    {'a',  kMovableFirst + 0,     "movable block of colour 0 (red)"},
    {'b',  kMovableFirst + 1,     "movable block of colour 1 (dark blue)"},
    {'c',  kMovableFirst + 2,     "movable block of colour 2 (pink)"},
    {'d',  kMovableFirst + 3,     "movable block of colour 3 (green)"},
    {'e',  kMovableFirst + 4,     "movable block of colour 4 (orange)"},
    {'f',  kMovableFirst + 5,     "movable block of colour 5 (purple)"},
    {'g',  kMovableFirst + 6,     "movable block of colour 6 (yellow)"},
    {'h',  kMovableFirst + 7,     "movable block of colour 7 (cyan)"},
    {'i',  kMovableFirst + 8,     "movable block of colour 8 (light blue)"},
    {'X',  kDeadly,               "skull"},
    {'%',  kFiller,               "filler, for space the ball never gets to"},
    {'/',  kFrameTopLeft,         "frame: top-left corner"},
    {'-',  kFrameTop,             "frame: top edge"},
    {'\\', kFrameTopRight,        "frame: top-right corner"},
    {'[',  kFrameLeft,            "frame: left side"},
    {']',  kFrameRight,           "frame: right side"},
    {'L',  kFrameBottomLeft,      "frame: bottom-left corner"},
    {'_',  kFrameBottom,          "frame: bottom edge"},
    {'J',  kFrameBottomRight,     "frame: bottom-right corner"},
    {'#',  kBrickWall,            "brick wall"},
    {'*',  kWallPost,             "free-standing wall piece"},
    {'=',  kBarHorizontal,        "horizontal bar"},
    {'|',  kBarVertical,          "vertical bar"},
    {'<',  kBarLeftEnd,           "left end of a horizontal bar"},
    {'>',  kBarRightEnd,          "right end of a horizontal bar"},
    {'+',  kBarJunction,          "junction where bars meet or cross"},
};

// The position is the colour number, so the order must match the offsets and the wording in
// kLegend: index 2 is "pink", as in the rows for '2', 'C' and 'c'.
constexpr const char *kColourNames[] = {
    "red", "dark blue", "pink", "green", "orange", "purple", "yellow", "cyan", "light blue",
};
// clang-format on

static_assert(sizeof kLegend / sizeof kLegend[0] == kLegendSize,
              "the legend names every block code once");
// colourName checks its argument against kColours and then indexes this array, so a shorter array
// would let it read past the end.
static_assert(sizeof kColourNames / sizeof kColourNames[0] == kColours,
              "every ball colour has a name");

} // namespace

// The rows have static storage: the pointer stays valid for the whole run and the caller must not
// free it.
const LegendEntry *legendBegin() {
    return kLegend;
}

// Points one past the last row, as a loop or standard algorithm expects, so it must not be
// dereferenced.
const LegendEntry *legendEnd() {
    return kLegend + kLegendSize;
}

// Case matters: 'A' finds a colour block, 'a' a movable one. The first match wins if a character
// is listed twice.
const LegendEntry *legendForCell(char c) {
    for (const LegendEntry &entry : kLegend)
        if (entry.cell == c)
            return &entry;
    // Callers have to test for null, the result for a character with no row.
    return nullptr;
}

// The reverse of legendForCell: kMovableFirst + 2 yields the row whose cell is 'c'.
const LegendEntry *legendForCode(int code) {
    for (const LegendEntry &entry : kLegend)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// With nine names, 0 to 8 are valid; -1 or 9 takes the fallback and never reaches the array.
std::string colourName(int colour) {
    return colour >= 0 && colour < kColours ? kColourNames[colour] : "";
}

} // namespace levels
