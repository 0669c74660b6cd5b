/*
 * Turns the text of an input script into a list of segments, each a run of frames with the same
 * held input, and turns recorded frames back into such text. parse fills segs and ends in step, so
 * the lookups by frame can binary search ends and use the index found in segs. In the other
 * direction the recorder's add grows or appends segments and text prints them in the field order
 * parse expects. Both directions share buttonTable and the rule that an unwritten mouse place
 * means the last one still holds.
 */
#include "inputscript.h"
#include "hostfile.h"
#include "kit/ogc.h"
#include "text.h"

#include <algorithm>
#include <climits>
#include <sstream>

namespace {

using text::parseInt;
using text::trim;

// Each row has bits in one of the two words and 0 in the other.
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
constexpr size_t maxLineBytes = 1024;
// (Where a long has 32 bits, as in WebAssembly, the most a long holds.)
constexpr long maxFrames = (long)std::min<long long>(1LL << 40, LONG_MAX);

} // namespace

// Drops the old script first; after a false return the object holds the segments read before the
// bad line. Text without any segment is valid and lasts 0 frames.
bool InputScript::parse(const std::string &text, std::string &error) {
    segs.clear();
    ends.clear();
    total = 0;
    std::istringstream in(text);
    std::string line;
    int lineNr = 0;
    while (std::getline(in, line)) {
        lineNr++;
        auto fail = [&](const std::string &why) {
            error = "input script line " + std::to_string(lineNr) + ": " + why;
            return false;
        };
        // Measured before the comment is cut off, so a long comment counts too.
        if (line.size() > maxLineBytes)
            return fail("longer than " + std::to_string(maxLineBytes) + " bytes");
        // The cut ignores context, even inside typed text, which is why typedField writes '#' as
        // \23.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = trim(line);
        if (line.empty())
            continue;
        using hostfile::printable;
        // Fields split at white space, so a space in typed text has to be written \20.
        std::istringstream fields(line);
        std::string countText, buttons, extra;
        fields >> countText >> buttons;
        if (buttons.empty())
            return fail("expected 'COUNT BUTTONS', got '" + printable(line) + "'");
        long count = 0;
        if (!parseInt(countText, 1, 100000000L, count))
            return fail("bad frame count '" + printable(countText) + "' (a whole number from 1)");
        InputSegment seg{count, 0, 0, -1, -1, ""};
        // The mouse stays where the script last put it.
        if (!segs.empty()) {
            seg.pointerX = segs.back().pointerX;
            seg.pointerY = segs.back().pointerY;
        }
        // Each extra field may come once, the mouse place before the typed text; any other order
        // ends in the "unexpected" message.
        bool pointerGiven = false, typedGiven = false;
        while (fields >> extra) {
            if (extra[0] == '@' && !pointerGiven && !typedGiven) {
                pointerGiven = true;
                long x = -1, y = -1;
                // For "@10,20" the comma is at 3, so the two numbers are cut out as "10" and "20".
                // The test for a missing comma must come first, as the cuts are computed from its
                // position.
                const size_t comma = extra.find(',');
                if (extra == "@-") {
                    seg.pointerX = seg.pointerY = -1;
                } else if (comma == std::string::npos ||
                           !parseInt(extra.substr(1, comma - 1), 0, 4095, x) ||
                           !parseInt(extra.substr(comma + 1), 0, 4095, y)) {
                    return fail("bad mouse place '" + printable(extra) + "' (@X,Y or @-)");
                } else {
                    seg.pointerX = (int)x;
                    seg.pointerY = (int)y;
                }
            } else if (extra[0] == '\'' && !typedGiven) {
                typedGiven = true;
                if (!parseTypedField(extra.substr(1), seg.typed))
                    return fail("bad typed text '" + printable(extra) +
                                "' (^ takes a letter, \\ two hexadecimal digits)");
            } else {
                return fail("unexpected '" + printable(extra) + "' after the buttons");
            }
        }
        if (buttons != "-") {
            std::istringstream names(buttons);
            std::string name;
            // Names from both controllers may mix, each adding to its own word. "A++B" yields an
            // empty name, which matches no row. "A+" yields only "A", because getline returns
            // nothing after a final '+', so that case needs its own check below.
            while (std::getline(names, name, '+')) {
                auto it = std::find_if(std::begin(buttonTable), std::end(buttonTable),
                                       [&](const ButtonName &b) { return name == b.name; });
                if (it == std::end(buttonTable))
                    return fail("unknown button '" + printable(name) + "'");
                seg.pad |= it->pad;
                seg.wpad |= it->wpad;
            }
            if (buttons.back() == '+')
                return fail("button list ends with '+'");
        }
        // Subtracting from the limit avoids overflow: total + count could pass what a 32-bit long
        // holds, while count is at most 100000000.
        if (total > maxFrames - count)
            return fail("the script lasts more than " + std::to_string(maxFrames) + " frames");
        total += count;
        // Both lists grow together, and counts of at least 1 keep ends strictly rising: counts 3
        // and 2 give ends 3 and 5.
        segs.push_back(seg);
        ends.push_back(total);
    }
    return true;
}

// If the file cannot be read, parse is not reached and the script loaded before stays.
bool InputScript::load(const std::string &path, std::string &error) {
    std::string text, why;
    if (!hostfile::readRegular(path, maxScriptBytes, text, why)) {
        error = "cannot open input script '" + hostfile::printable(path) + "': " + why;
        return false;
    }
    if (!parse(text, error)) {
        error = hostfile::printable(path) + ": " + error;
        return false;
    }
    return true;
}

void InputScript::buttonsAt(long frame, uint16_t &pad, uint32_t &wpad) const {
    pad = 0;
    wpad = 0;
    if (frame < 1 || frame > total)
        return;
    // Finds the first segment whose last frame is not before this one: with ends 3 and 5, frame 3
    // gives index 0 and frame 4 index 1. The range check above guarantees a hit.
    size_t i = std::lower_bound(ends.begin(), ends.end(), frame) - ends.begin();
    pad = segs[i].pad;
    wpad = segs[i].wpad;
}

// Unlike the buttons, the mouse keeps its last place after the script's end; it is outside only
// before frame 1 or without segments.
void InputScript::pointerAt(long frame, int &x, int &y) const {
    x = y = -1;
    if (frame < 1 || segs.empty())
        return;
    const size_t i = frame > total
                         ? segs.size() - 1
                         : std::lower_bound(ends.begin(), ends.end(), frame) - ends.begin();
    x = segs[i].pointerX;
    y = segs[i].pointerY;
}

std::string InputScript::typedAt(long frame) const {
    if (frame < 1 || frame > total)
        return "";
    const size_t i = std::lower_bound(ends.begin(), ends.end(), frame) - ends.begin();
    // A segment's first frame is its end less its count plus 1: end 5 and count 2 give frame 4.
    // Later frames return nothing, so the text is typed once.
    return frame == ends[i] - segs[i].count + 1 ? segs[i].typed : "";
}

// Reads bytes as unsigned, so those from 0x80 up reach the hexadecimal branch with digit indexes
// from 0 to 15.
std::string typedField(const std::string &typed) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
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

// On a bad escape, typed is left holding what was decoded before it.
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
            const char letter = i + 1 < field.size() ? field[++i] : 0;
            if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
                return false;
            // The low five bits give 1 to 26 for either case: 'Z' (0x5A) and 'z' (0x7A) both
            // become 26.
            typed += (char)((letter & 0x1f));
        } else if (c == '\\') {
            const int high = i + 1 < field.size() ? hexDigit(field[i + 1]) : -1;
            const int low = i + 2 < field.size() ? hexDigit(field[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            typed += (char)(high * 16 + low);
            // Skips the two digits; the loop's own step passes the backslash.
            i += 2;
        } else {
            typed += c;
        }
    }
    return true;
}

// Names come out in table order, and bits without a row are left out.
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

void InputRecorder::add(uint16_t pad, uint32_t wpad, int pointerX, int pointerY,
                        const std::string &typed) {
    // One form for every place outside, so (-5, 20) and (-1, -1) count as equal and their frames
    // join.
    if (pointerX < 0 || pointerY < 0)
        pointerX = pointerY = -1;
    // A frame with typed text must start a segment, since typedAt reports text only at a segment's
    // first frame. Frames after it with the same input and no text may still join it.
    if (!segs.empty() && segs.back().pad == pad && segs.back().wpad == wpad &&
        segs.back().pointerX == pointerX && segs.back().pointerY == pointerY && typed.empty())
        segs.back().count++;
    else
        segs.push_back({1, pad, wpad, pointerX, pointerY, typed});
}

std::string InputRecorder::text(const std::string &header) const {
    std::string s = header;
    // Matches the place parse starts from, so a mouse that begins outside needs no "@-".
    int x = -1, y = -1; // where the mouse was last written
    for (const auto &seg : segs) {
        s += std::to_string(seg.count) + " " + buttonNames(seg.pad, seg.wpad);
        if (seg.pointerX != x || seg.pointerY != y) {
            x = seg.pointerX;
            y = seg.pointerY;
            s += x < 0 ? " @-" : " @" + std::to_string(x) + "," + std::to_string(y);
        }
        if (!seg.typed.empty())
            s += " '" + typedField(seg.typed);
        s += "\n";
    }
    return s;
}
