// A level as a short text to pass on: "Q1-" and the level file deflated (zlib) in base64url.
// A code is outside input like any file: decoding it is bounded in every way, and a code that
// does not decode says why in one line.
#pragma once

#include "levelfile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace levels {

// The prefix every code of this kind starts with; a later kind gets another.
constexpr char kShareCodePrefix[] = "Q1-";
// The longest code decoded: more than any level file deflates to, with room to spare.
constexpr size_t kMaxShareCodeLength = 4096;

// BYTES in base64url, without padding: the letters of a code after its prefix.
std::string toBase64Url(const std::vector<uint8_t> &bytes);

// The code of a level file's bytes.
std::string encodeShareCode(const std::vector<uint8_t> &file);

// The level file a code stands for. False with the problem in ERROR ("not a level code: ...")
// when it is not one: another prefix, a letter base64url does not have, a deflated stream that
// is broken, corrupt or does not end, or one that would inflate beyond the largest level file.
// Surrounding blanks are ignored, so that a code copied with its line end still reads.
bool decodeShareCode(const std::string &code, std::vector<uint8_t> &file, std::string &error);

// The level file of the code in TEXT, as people paste one: a code alone, or a link or a sentence
// with one in it ("…#play=Q1-…).", "try Q1-…!"). Its letters run from its prefix to the first
// that no code has; blanks and line ends between them (a code wrapped onto lines) are passed
// over as long as the letters after them still belong to the code, which decoding tells: the
// longest run that decodes is the code. False with decodeShareCode's one line in ERROR when
// there is no code in TEXT or it does not decode.
bool decodeCodeIn(const std::string &text, std::vector<uint8_t> &file, std::string &error);

// The level of the code in TEXT, found as decodeCodeIn finds it. False with one line in ERROR
// when there is no code, or its file is not a level the game plays (decodeLevel's checks: every
// level read this way fits the grid array).
bool levelOfCode(const std::string &text, LevelFile &level, std::string &error);

} // namespace levels
