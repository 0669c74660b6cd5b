// Readable text form of a level: a few header lines and a picture of the grid, 20 x 16 unless
// a 'size' line makes it smaller.
#pragma once

#include "levelfile.h"

#include <string>
#include <vector>

namespace levels {

// Block code of a grid character, or -1 when the character means nothing.
int codeForCell(char c);

// Parses the text of one level source. `name` prefixes every error ("level3.txt:12: ...").
// Returns false when there is any error; the errors say where and what.
bool parseLevelSource(const std::string &text, const std::string &name, LevelFile &level,
                      std::vector<std::string> &errors);

// The source text of a level, which parseLevelSource reads back as the same level: COMMENT's
// lines first, each as a '#' line, then the header lines and the grid. The source cannot say
// spare words other than 0, a direction other than up (-1) and down (+1, also written for 0),
// nor block codes without a legend character, written as kUnknownCell.
std::string formatLevelSource(const LevelFile &level, const std::string &comment);
constexpr char kUnknownCell = '?';

// SOURCE, a text parseLevelSource reads, said again for LEVEL: what the maker wrote besides the
// level stays where it is (comment lines, blank lines, the comment ending a header line), a line
// that already says what LEVEL says stays byte for byte, the others are written anew in place,
// a header line LEVEL needs that SOURCE lacks goes after its last one, a field LEVEL no longer
// has goes. So SOURCE's own level gives SOURCE back. A SOURCE that does not parse gives
// formatLevelSource(LEVEL, "").
std::string rewriteLevelSource(const std::string &source, const LevelFile &level);

} // namespace levels
