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
    {"WATCH",  0, kWatchAsked},
};
// clang-format on

// The most an input script may hold: a recording of days of play fits many times over.
constexpr size_t maxScriptBytes = 64u << 20;
constexpr size_t maxLineBytes = 1024;
// (Where a long has 32 bits, as in WebAssembly, the most a long holds.)
constexpr long maxFrames = (long)std::min<long long>(1LL << 40, LONG_MAX);

} // namespace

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
        if (line.size() > maxLineBytes)
            return fail("longer than " + std::to_string(maxLineBytes) + " bytes");
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = trim(line);
        if (line.empty())
            continue;
        using hostfile::printable;
        std::istringstream fields(line);
        std::string countText, buttons, extra;
        fields >> countText >> buttons >> extra;
        if (buttons.empty())
            return fail("expected 'COUNT BUTTONS', got '" + printable(line) + "'");
        if (!extra.empty())
            return fail("unexpected '" + printable(extra) + "' after the buttons");
        long count = 0;
        if (!parseInt(countText, 1, 100000000L, count))
            return fail("bad frame count '" + printable(countText) + "' (a whole number from 1)");
        InputSegment seg{count, 0, 0};
        if (buttons != "-") {
            std::istringstream names(buttons);
            std::string name;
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
        if (total > maxFrames - count)
            return fail("the script lasts more than " + std::to_string(maxFrames) + " frames");
        total += count;
        segs.push_back(seg);
        ends.push_back(total);
    }
    return true;
}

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
    size_t i = std::lower_bound(ends.begin(), ends.end(), frame) - ends.begin();
    pad = segs[i].pad;
    wpad = segs[i].wpad;
}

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

void InputRecorder::add(uint16_t pad, uint32_t wpad) {
    if (!segs.empty() && segs.back().pad == pad && segs.back().wpad == wpad)
        segs.back().count++;
    else
        segs.push_back({1, pad, wpad});
}

std::string InputRecorder::text(const std::string &header) const {
    std::string s = header;
    for (const auto &seg : segs)
        s += std::to_string(seg.count) + " " + buttonNames(seg.pad, seg.wpad) + "\n";
    return s;
}
