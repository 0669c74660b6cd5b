/*
 * Turns a text of "COUNT BUTTONS" lines into a compact table of held inputs, answers what is held,
 * pointed at or typed on a given frame, and writes recorded play back out in the same notation.
 * Text goes through a counting pass that sizes the arrays, then feedLines cuts it into lines and
 * takeLine checks and stores them. Frames count from 1, and lookups find their line through
 * blockEnds, the running frame totals per block of lines. Mouse places and typed text sit in
 * sparse side arrays keyed by line index, so they must be stored before their line is added. The
 * writing side and the parser share buttonTable and the typed text escapes, so a change to one
 * needs the other.
 */
#include "inputscript.h"
#include "hostfile.h"
#include "kit/ogc.h"
#include "text.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using text::parseInt;
using text::trim;

// One script name and its bit, in either the GameCube word or the Wii Remote word; the other word
// is 0.
struct ButtonName {
    const char *name;
    uint16_t pad;
    uint32_t wpad;
};

// Script names and the controller bits they stand for.
// clang-format off
constexpr ButtonName buttonTable[] = {
    {"LEFT",   PAD_BUTTON_LEFT,  0},                   {"RIGHT",  PAD_BUTTON_RIGHT, 0},
    {"DOWN",   PAD_BUTTON_DOWN,  0},                   {"UP",     PAD_BUTTON_UP,    0},
    {"Z",      PAD_TRIGGER_Z,    0},                   {"R",      PAD_TRIGGER_R,    0},
    {"L",      PAD_TRIGGER_L,    0},                   {"A",      PAD_BUTTON_A,     0},
    {"B",      PAD_BUTTON_B,     0},                   {"X",      PAD_BUTTON_X,     0},
    {"Y",      PAD_BUTTON_Y,     0},                   {"START",  PAD_BUTTON_START, 0},
    {"W2",     0, WPAD_BUTTON_2},                      {"W1",     0, WPAD_BUTTON_1},
    {"WB",     0, WPAD_BUTTON_B},                      {"WA",     0, WPAD_BUTTON_A},
    {"WMINUS", 0, WPAD_BUTTON_MINUS},                  {"WHOME",  0, WPAD_BUTTON_HOME},
    {"WLEFT",  0, WPAD_BUTTON_LEFT},                   {"WRIGHT", 0, WPAD_BUTTON_RIGHT},
    {"WDOWN",  0, WPAD_BUTTON_DOWN},                   {"WUP",    0, WPAD_BUTTON_UP},
    {"WPLUS",  0, WPAD_BUTTON_PLUS},                   {"CLOSE",  0, kWindowClosed},
    {"WATCH",  0, kWatchAsked},                        {"MOUSE1", 0, kPointerLeft},
    {"MOUSE2", 0, kPointerRight},
};
// clang-format on

// The most an input script may hold: a recording of days of play fits many times over.
constexpr size_t maxScriptBytes = 64u << 20;
// Measured on the raw line, before its comment is cut, so a long comment counts too.
constexpr size_t maxLineBytes = 1024;
// (Where a long has 32 bits, as in WebAssembly, the most a long holds.)
constexpr long maxFrames = (long)std::min<long long>(1LL << 40, LONG_MAX);

// The Wii Remote's bits below kWpadLow and its flags at the top; a line packs the GameCube
// controller's bits at the bottom of its word, the Wii Remote's low ones above them.
constexpr uint32_t kPadBits = 0x1FFF;
constexpr uint32_t kWpadLow = 0x1FFF;
constexpr uint32_t kWpadFlags = 0xF0000000u;
// The width of kPadBits: 0x1FFF is 13 bits, so the controller takes bits 0 to 12, the remote's low
// bits 13 to 25, and the flags stay where they are at 28 to 31.
constexpr int kWpadShift = 13;

// Checked while compiling: a table entry with a bit outside the masks would be lost in packing
// without a sign, and a wider low field could run into the flags.
constexpr bool buttonsPack() {
    for (const ButtonName &b : buttonTable)
        if ((b.pad & ~kPadBits) != 0 || (b.wpad & ~(kWpadLow | kWpadFlags)) != 0)
            return false;
    return ((kWpadLow << kWpadShift) & kWpadFlags) == 0;
}
static_assert(buttonsPack(), "every button has a bit in a line's packed word");

// Bits outside the three masks are dropped. With pad 0x0100 and wpad 0x0008 the word is 0x0100 |
// 0x10000 = 0x10100.
uint32_t packButtons(uint16_t pad, uint32_t wpad) {
    return (pad & kPadBits) | (wpad & kWpadLow) << kWpadShift | (wpad & kWpadFlags);
}

// The inverse of packButtons: 0x10100 gives pad 0x0100 and, shifted down by 13, wpad 0x0008.
void unpackButtons(uint32_t buttons, uint16_t &pad, uint32_t &wpad) {
    pad = (uint16_t)(buttons & kPadBits);
    wpad = (buttons >> kWpadShift & kWpadLow) | (buttons & kWpadFlags);
}

// The blanks between a line's fields, as an input stream reads them.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The next field of LINE from AT on ("" at its end), AT moved past it.
std::string nextField(const std::string &line, size_t &at) {
    while (at < line.size() && isBlank(line[at]))
        at++;
    const size_t start = at;
    while (at < line.size() && !isBlank(line[at]))
        at++;
    return line.substr(start, at - start);
}

// Counts, piece by piece of a script's text, how many lines may hold a segment (a field before
// any '#') and how many of them a mouse place or typed text: the most parse keeps, so that it
// takes its memory once.
struct LineCounter {
    // A line has at most one mouse place and one typed text, so the one count in marked is room
    // enough for moves and for typing. It may be too high, since an '@' or an apostrophe anywhere
    // before the comment counts.
    size_t lines = 0, marked = 0;
    // State of the line being read, kept between calls because a piece may end in the middle of a
    // line.
    bool field = false, mark = false, comment = false;

    void feed(const char *piece, size_t size) {
        for (size_t i = 0; i < size; i++) {
            const char c = piece[i];
            if (c == '\n') {
                end();
            } else if (c == '#') {
                comment = true;
            } else if (!comment && !isBlank(c)) {
                field = true;
                mark = mark || c == '@' || c == '\'';
            }
        }
    }
    // The end of a line, or of the text.
    void end() {
        // The flags add as 0 or 1. A blank or comment line adds nothing, and a second call at the
        // end of the text is harmless since the flags are cleared here.
        lines += field;
        marked += field && mark;
        field = mark = comment = false;
    }
};

// Hands the lines of PIECE to TAKE(line), the line cut by the piece's end kept in PENDING for
// the next piece (the text's last line, without a newline, is left there). PENDING never holds
// more than a line may have and one byte: TAKE refuses it. False when TAKE is.
template <typename Take>
bool feedLines(const char *piece, size_t size, std::string &pending, Take take) {
    for (size_t at = 0; at < size;) {
        const char *newline = static_cast<const char *>(std::memchr(piece + at, '\n', size - at));
        const size_t end = newline ? (size_t)(newline - piece) : size;
        // The room left cannot wrap below zero: pending enters with at most maxLineBytes bytes,
        // because anything longer went to TAKE and was refused.
        pending.append(piece + at, std::min(end - at, maxLineBytes + 1 - pending.size()));
        at = end + 1;
        // An unfinished line of allowed length waits for the next piece. One that has reached 1025
        // bytes goes to TAKE now, so a huge line is refused without reading on to its newline.
        if (!newline && pending.size() <= maxLineBytes)
            break;
        if (!take(pending))
            return false;
        pending.clear();
        if (!newline)
            break;
    }
    return true;
}

} // namespace

// Replaces whatever script was held before. A last line without a newline is still in pending
// after feedLines and is taken here. After a refusal the lines accepted before the bad one remain
// stored.
bool InputScript::parse(const std::string &text, std::string &error) {
    LineCounter counter;
    counter.feed(text.data(), text.size());
    counter.end();
    begin(counter.lines, counter.marked);
    std::string pending;
    int lineNr = 0;
    auto take = [&](std::string &line) { return takeLine(line, ++lineNr, error); };
    return feedLines(text.data(), text.size(), pending, take) &&
           (pending.empty() || take(pending)) && finish();
}

// The first pass only sizes the arrays, so a file that changes between the two reads still parses,
// with the arrays growing as needed.
bool InputScript::load(const std::string &path, std::string &error) {
    // Read twice, a piece at a time: once to count the lines, which sizes the arrays once,
    // then to parse them. The text is never held whole: a line of it takes 8 bytes, not more.
    LineCounter counter;
    std::string why;
    auto count = [&](const char *piece, size_t size) {
        counter.feed(piece, size);
        return true;
    };
    if (!hostfile::readPieces(path, maxScriptBytes, count, why)) {
        error = "cannot open input script '" + hostfile::printable(path) + "': " + why;
        return false;
    }
    counter.end();
    begin(counter.lines, counter.marked);
    std::string pending;
    int lineNr = 0;
    // readPieces returns true when its callback stops it early, so a refused line has to be
    // remembered here to be told from a good end.
    bool refused = false;
    auto take = [&](std::string &line) {
        refused = !takeLine(line, ++lineNr, error);
        return !refused;
    };
    auto parsePiece = [&](const char *piece, size_t size) {
        return feedLines(piece, size, pending, take);
    };
    if (!hostfile::readPieces(path, maxScriptBytes, parsePiece, why)) {
        error = "cannot open input script '" + hostfile::printable(path) + "': " + why;
        return false;
    }
    // After a refusal pending still holds the bad line; taking it again would report it under the
    // next line number.
    if (!refused && !pending.empty())
        take(pending);
    if (refused) {
        error = hostfile::printable(path) + ": " + error;
        return false;
    }
    return finish();
}

void InputScript::begin(size_t lineCount, size_t markedCount) {
    lines.clear();
    blockEnds.clear();
    moves.clear();
    typing.clear();
    typedText.clear();
    total = 0;
    lines.reserve(lineCount);
    // Rounded up, so that a last block only partly filled has its entry too.
    blockEnds.reserve((lineCount + kBlockLines - 1) / kBlockLines);
    moves.reserve(markedCount);
    typing.reserve(markedCount);
}

bool InputScript::finish() {
    // The counting pass does not measure typed text, so this string grew by appending and may hold
    // spare room.
    typedText.shrink_to_fit();
    return true;
}

// Edits LINE in place. Blank and comment lines succeed without storing anything, yet the callers
// have counted them, so the numbers in messages match the file.
bool InputScript::takeLine(std::string &line, int lineNr, std::string &error) {
    auto fail = [&](const std::string &why) {
        error = "input script line " + std::to_string(lineNr) + ": " + why;
        return false;
    };
    if (line.size() > maxLineBytes)
        return fail("longer than " + std::to_string(maxLineBytes) + " bytes");
    // The cut comes before the fields are split, so a '#' inside typed text would end the line; it
    // has to be written as \23.
    size_t hash = line.find('#');
    if (hash != std::string::npos)
        line.erase(hash);
    line = trim(line);
    if (line.empty())
        return true;
    using hostfile::printable;
    size_t field = 0;
    const std::string countText = nextField(line, field);
    const std::string buttons = nextField(line, field);
    if (buttons.empty())
        return fail("expected 'COUNT BUTTONS', got '" + printable(line) + "'");
    long count = 0;
    // The upper bound also keeps the count within the 32 bits it is stored in.
    if (!parseInt(countText, 1, 100000000L, count))
        return fail("bad frame count '" + printable(countText) + "' (a whole number from 1)");
    uint16_t pad = 0;
    uint32_t wpad = 0;
    std::string typed;
    bool pointerGiven = false, typedGiven = false;
    // The optional fields have a fixed order, mouse place before typed text, each at most once:
    // "10 A @120,45 'hi" passes, while "10 A 'hi @120,45" is refused.
    for (std::string extra; !(extra = nextField(line, field)).empty();) {
        if (extra[0] == '@' && !pointerGiven && !typedGiven) {
            pointerGiven = true;
            long x = -1, y = -1;
            // For "@120,45" the comma is at 4, so X is the three characters from 1 and Y the rest
            // from 5. "@-" has no comma and is handled first; it stores -1,-1, no mouse place.
            const size_t comma = extra.find(',');
            if (extra == "@-") {
                x = y = -1;
            } else if (comma == std::string::npos ||
                       !parseInt(extra.substr(1, comma - 1), 0, 4095, x) ||
                       !parseInt(extra.substr(comma + 1), 0, 4095, y)) {
                return fail("bad mouse place '" + printable(extra) + "' (@X,Y or @-)");
            }
            // The mouse stays where the script last put it.
            moves.push_back({(uint32_t)lines.size(), (int16_t)x, (int16_t)y});
        } else if (extra[0] == '\'' && !typedGiven) {
            typedGiven = true;
            if (!parseTypedField(extra.substr(1), typed))
                return fail("bad typed text '" + printable(extra) +
                            "' (^ takes a letter, \\ two hexadecimal digits)");
        } else {
            return fail("unexpected '" + printable(extra) + "' after the buttons");
        }
    }
    if (buttons != "-") {
        // Names are cut at each '+', and their bits are joined, so a repeated name changes
        // nothing. An empty name, as in "A++B", matches no table entry and is refused as unknown.
        for (size_t from = 0; from < buttons.size();) {
            size_t plus = buttons.find('+', from);
            if (plus == std::string::npos)
                plus = buttons.size();
            const std::string name = buttons.substr(from, plus - from);
            from = plus + 1;
            auto it = std::find_if(std::begin(buttonTable), std::end(buttonTable),
                                   [&](const ButtonName &b) { return name == b.name; });
            if (it == std::end(buttonTable))
                return fail("unknown button '" + printable(name) + "'");
            pad |= it->pad;
            wpad |= it->wpad;
        }
        // In "A+" the loop ends right after the '+', before it would see an empty name, so this
        // case needs its own test.
        if (buttons.back() == '+')
            return fail("button list ends with '+'");
    }
    // Compared by subtraction because total + count could overflow a long of 32 bits; count is far
    // below maxFrames, so the difference stays positive.
    if (total > maxFrames - count)
        return fail("the script lasts more than " + std::to_string(maxFrames) + " frames");
    total += count;
    // Entries keep only where their text ends in typedText: "hi" then "ok" give ends 2 and 4, and
    // the second starts at 2. A lone apostrophe types nothing and gets no entry.
    if (!typed.empty()) {
        typedText += typed;
        typing.push_back({(uint32_t)lines.size(), (uint32_t)typedText.size()});
    }
    // The first line of a block opens its entry, and later lines of the block raise it. The last
    // entry thus equals total, which lineAt relies on to find a block for any frame up to total.
    if (lines.size() % kBlockLines == 0)
        blockEnds.push_back(total);
    blockEnds.back() = total;
    lines.push_back({(uint32_t)count, packButtons(pad, wpad)});
    return true;
}

// Needs 1 <= FRAME <= total; the callers check. BEFORE gets the frames that pass before the line
// found. With counts 3, 5, 2 in one block, frame 6 skips the first line and returns index 1 with
// BEFORE 3.
size_t InputScript::lineAt(long frame, long &before) const {
    // The first block whose end is not below FRAME; a block's end is its own last frame, hence
    // lower_bound and not upper_bound.
    const size_t block =
        std::lower_bound(blockEnds.begin(), blockEnds.end(), frame) - blockEnds.begin();
    before = block ? blockEnds[block - 1] : 0;
    size_t i = block * kBlockLines;
    while (before + (long)lines[i].count < frame)
        before += lines[i++].count;
    return i;
}

// The last move at or before LINE holds, found by binary search, as moves are stored in line
// order. Before the first move the place is -1,-1.
void InputScript::pointerOf(size_t line, int &x, int &y) const {
    const auto after = std::upper_bound(moves.begin(), moves.end(), line,
                                        [](size_t l, const PointerMove &m) { return l < m.line; });
    x = y = -1;
    if (after != moves.begin()) {
        x = std::prev(after)->x;
        y = std::prev(after)->y;
    }
}

// Unlike a mouse place, typed text does not carry over: without an entry for exactly this line the
// answer is empty.
std::string InputScript::typedOf(size_t line) const {
    const auto it = std::lower_bound(typing.begin(), typing.end(), line,
                                     [](const Typing &t, size_t l) { return t.line < l; });
    if (it == typing.end() || it->line != line)
        return "";
    const uint32_t begin = it == typing.begin() ? 0 : std::prev(it)->end;
    return typedText.substr(begin, it->end - begin);
}

void InputScript::buttonsAt(long frame, uint16_t &pad, uint32_t &wpad) const {
    pad = 0;
    wpad = 0;
    // Before the first frame and after the last one no button is held.
    if (frame < 1 || frame > total)
        return;
    long before = 0;
    unpackButtons(lines[lineAt(frame, before)].buttons, pad, wpad);
}

void InputScript::pointerAt(long frame, int &x, int &y) const {
    x = y = -1;
    if (frame < 1 || lines.empty())
        return;
    long before = 0;
    // Past the end the mouse stays where the last line left it, though the buttons are released.
    pointerOf(frame > total ? lines.size() - 1 : lineAt(frame, before), x, y);
}

std::string InputScript::typedAt(long frame) const {
    if (frame < 1 || frame > total)
        return "";
    long before = 0;
    const size_t i = lineAt(frame, before);
    // Text is typed once, on the first frame of its line, however long the line lasts. After a
    // line of 3 frames, the next line's text comes on frame 4.
    return frame == before + 1 ? typedOf(i) : "";
}

InputSegment InputScript::segment(size_t i) const {
    InputSegment seg{(long)lines[i].count, 0, 0, -1, -1, typedOf(i)};
    unpackButtons(lines[i].buttons, seg.pad, seg.wpad);
    pointerOf(i, seg.pointerX, seg.pointerY);
    return seg;
}

size_t InputScript::bytesUsed() const {
    // Counts capacity rather than size, so room reserved but not filled shows as well.
    return lines.capacity() * sizeof(Line) + blockEnds.capacity() * sizeof(long) +
           moves.capacity() * sizeof(PointerMove) + typing.capacity() * sizeof(Typing) +
           typedText.capacity();
}

// Makes one field without blanks or '#', which takeLine would split or cut. A newline (10) becomes
// ^J, a space \20 and the byte 0xE9 \E9.
std::string typedField(const std::string &typed) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    // Unsigned, so that bytes from 0x80 up give a hex index of 0 to 15 instead of a negative one.
    for (unsigned char c : typed) {
        if (c >= 1 && c <= 26) {
            s += '^';
            s += (char)('A' + c - 1);
        } else if (c > ' ' && c < 0x7f && c != '#' && c != '\\' && c != '^') {
            s += (char)c;
        } else {
            s += '\\';
            s += hex[c >> 4];
            s += hex[c & 15];
        }
    }
    return s;
}

// Undoes typedField, and also accepts small letters after '^' and in hexadecimal digits. On false
// TYPED holds what was read before the bad escape.
bool parseTypedField(const std::string &field, std::string &typed) {
    typed.clear();
    auto hexDigit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : -1;
    };
    for (size_t i = 0; i < field.size(); i++) {
        const char c = field[i];
        if (c == '^') {
            // A '^' at the end of the field yields 0, which is no letter, and so is refused.
            const char letter = i + 1 < field.size() ? field[++i] : 0;
            if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
                return false;
            // The low five bits are the letter's place in the alphabet: 'J' (0x4A) and 'j' (0x6A)
            // both give 10.
            typed += (char)((letter & 0x1f));
        } else if (c == '\\') {
            const int high = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
            const int low = i + 2 < field.size() ? hexDigit(field[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            typed += (char)(high * 16 + low);
            // Moves to the second digit; the loop's own step then passes it.
            i += 2;
        } else {
            typed += c;
        }
    }
    return true;
}

// Names come in table order, whatever order a script used, and bits without a table entry are left
// out. No name at all gives "-", which takeLine reads as no buttons.
std::string buttonNames(uint16_t pad, uint32_t wpad) {
    std::string s;
    for (const auto &b : buttonTable) {
        if ((b.pad && (pad & b.pad)) || (b.wpad && (wpad & b.wpad))) {
            if (!s.empty())
                s += '+';
            s += b.name;
        }
    }
    return s.empty() ? "-" : s;
}

// Adds one frame, lengthening the last segment when nothing changed. Typed text starts a new
// segment even with the same buttons, since it is replayed on a segment's first frame; a following
// frame without text may then extend that segment.
void InputRecorder::add(uint16_t pad, uint32_t wpad, int pointerX, int pointerY,
                        const std::string &typed) {
    // Half a place counts as none, so that two frames without a mouse place compare equal.
    if (pointerX < 0 || pointerY < 0)
        pointerX = pointerY = -1;
    if (!segs.empty() && segs.back().pad == pad && segs.back().wpad == wpad &&
        segs.back().pointerX == pointerX && segs.back().pointerY == pointerY && typed.empty())
        segs.back().count++;
    else
        segs.push_back({1, pad, wpad, pointerX, pointerY, typed});
}

std::string InputRecorder::text(const std::string &header) const {
    std::string s = header;
    // Starts at the place the parser assumes before any move, so a recording that never sees the
    // mouse has no "@-" in it.
    int x = -1, y = -1; // where the mouse was last written
    for (const auto &seg : segs) {
        s += std::to_string(seg.count) + " " + buttonNames(seg.pad, seg.wpad);
        // Written only on a change, because the parser carries the last place forward.
        if (seg.pointerX != x || seg.pointerY != y) {
            x = seg.pointerX;
            y = seg.pointerY;
            s += x < 0 ? " @-" : " @" + std::to_string(x) + "," + std::to_string(y);
        }
        // Comes last on the line, since takeLine refuses a mouse place after typed text.
        if (!seg.typed.empty())
            s += " '" + typedField(seg.typed);
        s += "\n";
    }
    return s;
}
