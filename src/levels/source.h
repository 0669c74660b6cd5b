// Readable text form of a level: a few header lines and a 20 x 16 picture of the grid.
#pragma once

#include "levelfile.h"

#include <string>
#include <vector>

namespace levels {

// Block code of a grid character, or -1 when the character means nothing.
int codeForCell(char c);

// Parses the text of one level source. `name` prefixes every error ("level3.txt:12: ...").
// Returns false when there is any error; the errors say where and what.
bool parseLevelSource(const std::string &text, const std::string &name, Level &level,
                      std::vector<std::string> &errors);

} // namespace levels
