// What the level editor writes besides a level: a text source written over the one there, its
// comments kept, and the recovery copies, the changes not saved when the editor closed. Each
// run's copy is a text source of its own beside the player's levels (levels/unsaved.txt, then
// unsaved-2.txt ... the first free name), never written over one kept before.
#pragma once

#include "levels/levelfile.h"

#include <string>
#include <vector>

namespace editor {

// The recovery copies a data folder may hold; closing with all of them there keeps no more.
constexpr int kUnsavedCopies = 99;

// Recovery copy K (1 ... kUnsavedCopies) of the data folder FOLDER.
std::string unsavedCopy(const std::string &folder, int k);

// The recovery copies FOLDER holds, in their order.
std::vector<std::string> unsavedCopies(const std::string &folder);

// The line that names COPIES at the editor's start, leaving out OPENED (the file it edits); ""
// when none is left.
std::string unsavedNote(const std::vector<std::string> &copies, const std::string &opened);

// Keeps SOURCE, the text of LEVEL, as FOLDER's first free recovery copy. The line to print:
// where it is kept, or why it could not be and LEVEL's code, so that nothing is lost.
std::string keepUnsaved(const std::string &folder, const std::string &source,
                        const levels::LevelFile &level);

// The text source of LEVEL to write as PATH: the source there said again for LEVEL (its
// comments kept, see rewriteLevelSource), or, without one that parses, a new text with COMMENT
// first.
std::string sourceOver(const std::string &path, const levels::LevelFile &level,
                       const std::string &comment);

} // namespace editor
