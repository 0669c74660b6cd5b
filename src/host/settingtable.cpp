/*
 * Turns the text of settings into fields of SettingValues and back, led by the rows of
 * kSettingTable. The defaults, the command line's layer and single values all go through
 * readSetting, so they obey the same rules. SettingStack holds the values in force apart from
 * those to be written back, and its start must run before any change, which writes through kept_.
 */
#include "settingtable.h"

#include "text.h"

#include <cstdlib>

using text::lower;
using text::parseInt;
using text::trim;

namespace {

// Leaves V alone when the word is unknown. Case does not matter, but blanks around the word are
// not trimmed here.
bool toBool(const std::string &s, bool &v) {
    std::string l = lower(s);
    if (l == "yes" || l == "true" || l == "on" || l == "1")
        v = true;
    else if (l == "no" || l == "false" || l == "off" || l == "0")
        v = false;
    else
        return false;
    return true;
}

} // namespace

namespace settingtable {

bool readWindow(const std::string &t, SettingValues &v) {
    size_t x = lower(t).find('x');
    long w = 0, h = 0;
    if (lower(t) == "auto") {
        v.windowWidth = v.windowHeight = 0;
        return true;
    }
    // The test for npos must come first, as x + 1 would otherwise wrap to 0. Both numbers go into
    // locals before a field is set, so "800x100", whose height is under 240, changes nothing.
    if (x == std::string::npos || !parseInt(trim(t.substr(0, x)), 320, 16384, w) ||
        !parseInt(trim(t.substr(x + 1)), 240, 16384, h))
        return false;
    v.windowWidth = (int)w;
    v.windowHeight = (int)h;
    return true;
}

std::string writeWindow(const SettingValues &v) {
    return v.windowWidth > 0 ? std::to_string(v.windowWidth) + "x" + std::to_string(v.windowHeight)
                             : "auto";
}

bool readPosition(const std::string &t, SettingValues &v) {
    size_t c = t.find(',');
    long x = 0, y = 0;
    if (lower(t) == "centered" || lower(t) == "centred") {
        // The old windowX and windowY stay; they count for nothing while windowPlaced is false.
        v.windowPlaced = false;
        return true;
    }
    if (c == std::string::npos || !parseInt(trim(t.substr(0, c)), -65536, 65536, x) ||
        !parseInt(trim(t.substr(c + 1)), -65536, 65536, y))
        return false;
    v.windowPlaced = true;
    v.windowX = (int)x;
    v.windowY = (int)y;
    return true;
}

std::string writePosition(const SettingValues &v) {
    return v.windowPlaced ? std::to_string(v.windowX) + "," + std::to_string(v.windowY)
                          : "centered";
}

} // namespace settingtable

SettingValues::SettingValues() {
    for (const SettingInfo &s : kSettingTable)
        if (!readSetting(s, s.fallback, *this))
            std::abort(); // a row's default that is not its own value: tests catch it first
}

void switchFeatures(const SettingValues &v) {
    for (const SettingInfo &s : kSettingTable)
        if (s.feeds)
            hostServices().setFeature(s.feature, s.get(v) != 0);
}

const SettingInfo *findSetting(const std::string &name) {
    for (const SettingInfo &s : kSettingTable)
        if (name == s.name)
            return &s;
    return nullptr;
}

bool readSetting(const SettingInfo &s, const std::string &t, SettingValues &v) {
    long n = 0;
    switch (s.kind) {
    case SettingKind::Flag: {
        bool on = false;
        if (!toBool(t, on))
            return false;
        s.set(v, on);
        return true;
    }
    case SettingKind::Percent:
        if (!parseInt(t, 0, 100, n))
            return false;
        s.set(v, n);
        return true;
    case SettingKind::Word:
        for (size_t i = 0; i < s.wordCount; i++)
            if (lower(t) == s.words[i].word) {
                s.set(v, s.words[i].value);
                return true;
            }
        return false;
    case SettingKind::Step:
        // Compared as a number, not as a word: 75 matches a speed, while 60 parses but is refused
        // below. A step above 100 could not be read without raising this limit.
        if (!parseInt(t, 0, 100, n))
            return false;
        for (size_t i = 0; i < s.wordCount; i++)
            if (s.words[i].value == n) {
                s.set(v, n);
                return true;
            }
        return false;
    // Such a row has null get and set, so it can only go through read and write.
    case SettingKind::Own:
        return s.read(t, v); // which sets V only when the whole value reads
    }
    return false;
}

std::string settingText(const SettingInfo &s, const SettingValues &v) {
    switch (s.kind) {
    case SettingKind::Flag:
        return s.get(v) ? "yes" : "no";
    case SettingKind::Percent:
    case SettingKind::Step:
        return std::to_string(s.get(v));
    case SettingKind::Word:
        for (size_t i = 0; i < s.wordCount; i++)
            if (s.words[i].value == s.get(v))
                return s.words[i].word;
        // The field holds a number that none of the row's words stands for.
        return "";
    case SettingKind::Own:
        return s.write(v);
    }
    return "";
}

void applyLayer(const SettingLayer &layer, SettingValues &v) {
    // Pairs apply in order, so volume 50 followed by volume 80 leaves 80. An unknown name or a
    // value that does not read is passed over without a message, and the value beneath stays.
    for (const auto &[name, value] : layer)
        if (const SettingInfo *s = findSetting(name))
            readSetting(*s, value, v);
}

void SettingStack::start(SettingValues &kept, const SettingLayer &forThisRun) {
    kept_ = &kept;
    // The layer goes on the copy only: with a kept speed of 100 and 50 given for this run, now_
    // has 50 and the kept values still say 100.
    now_ = kept;
    applyLayer(forThisRun, now_);
}
