// The legend of the level source: one character and one name for every block code the game
// knows. The source's parser and writer and the editor's palette all read it from here.
#pragma once

#include "game/blockcode.h"

#include <string>

namespace levels {

struct LegendEntry {
    char cell;        // the character in a source's grid
    int code;         // the block code (game/blockcode.h)
    const char *name; // what it is, as tools/levels/README.md's legend says
};

// Every block code from empty to the last wall piece, each once, in the palette's order:
// empty, the coloured blocks colour by colour, skull and filler, then the walls.
constexpr int kLegendSize = blockcode::kTiles;
const LegendEntry *legendBegin();
const LegendEntry *legendEnd();

// The entry of a grid character or of a block code; nullptr when there is none.
const LegendEntry *legendForCell(char c);
const LegendEntry *legendForCode(int code);

// The name of ball colour 0..8 ("red", "dark blue", ...), or "" for another number.
std::string colourName(int colour);

} // namespace levels
