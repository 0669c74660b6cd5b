// The player's settings, each declared once, in one table: its name in the settings file, what
// it takes, its default, the comment above it in a new file, whether a page keeps it, and the
// field of SettingValues that holds it, and the HostServices::Feature it feeds (if any: what the
// game asks, switched from the value in force at the start and as the player changes it). The
// settings file (src/desktop/settings.cpp) reads and writes them by this table, the command line
// (host/options.cpp) gives them for one run through options that name a row, and the manual page
// and the README's settings block come from them. A flag's key is a row of the bindings table
// that names it (a Toggle), which the window and the page's buttons switch it by.
//
// A run's values are stacked (SettingStack): the defaults, then the settings file, then the
// command line for this run only (never written back), then what the player changes while
// playing, which is written back. The key and controller bindings are settings of the file too,
// but each is a row of the bindings table (desktop/settings.cpp), with the action's label, its
// buttons on the console and its default keys: they are the desktop's, and no option gives them.
#pragma once

#include "services.h" // the features a setting feeds

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The desktop's scaling modes, in the order a key cycles them, by the names its settings file
// and --scaling use.
enum class Scaling { Sharp, Integer, Smooth };
constexpr const char *kScalingNames[] = {"sharp", "integer", "smooth"};
constexpr int kScalingCount = sizeof kScalingNames / sizeof kScalingNames[0];
static_assert((int)Scaling::Smooth + 1 == kScalingCount, "a name for each scaling mode");

// The speeds a window plays the game at, in per cent of the console's frame rate, in the order
// a key cycles them. The rules stay the same frame for frame; only the frames come less often.
constexpr int kGameSpeeds[] = {100, 75, 50};

// The values of the settings, one field to a row of the table (the window's size and place
// take several). The defaults are the table's; a field starts at zero until they are read.
// (Each field's note stands above it, so that a new one leaves the others' lines as they are.)
struct SettingValues {
    Scaling scaling = {};
    bool fullscreen = {};
    // The window's size in pixels; 0: fit the desktop.
    int windowWidth = {};
    int windowHeight = {};
    // Whether the window has a place of its own (else it is centred), and where.
    bool windowPlaced = {};
    int windowX = {};
    int windowY = {};
    // The sound volume, 0..100.
    int volume = {};
    bool mute = {};
    bool focusPause = {};
    // The level's number in a corner of the window.
    bool showLevel = {};
    // Per cent of the frame rate, one of kGameSpeeds.
    int speed = {};
    // A mark of its own shape on each colour's blocks.
    bool colourMarks = {};
    // Per cent of the game's own mix, 0..100.
    int musicVolume = {};
    // The same for the sound effects.
    int effectsVolume = {};
    // Both speakers play the same.
    bool mono = {};
    // The controller rumbles when the ball explodes.
    bool rumble = {};

    SettingValues(); // the defaults
};

// A word a setting or an option takes, and the number it stands for.
struct OptionChoice {
    const char *word;
    int value;
};

// What a setting takes.
enum class SettingKind {
    Flag,    // yes or no (true, on, 1; false, off, 0)
    Percent, // a whole number from 0 to 100
    Word,    // one of its words: in the file in any case, on the command line exactly
    Step,    // one of its words' numbers, which the file may write as any whole number does
    Own,     // read and written by functions of its own
};

struct SettingInfo {
    const char *name; // in the settings file
    SettingKind kind;
    const char *fallback; // the default, as the file writes it
    const OptionChoice *words;
    size_t wordCount;
    const char *expected; // "bad value 'X' for NAME: expected ..."
    const char *comment;  // above it in a new file; none when empty
    bool pageKeeps;       // a page keeps it (its size and fullscreen are the browser's)
    // Flag, Percent, Word and Step: the field's value as a number.
    long (*get)(const SettingValues &);
    void (*set)(SettingValues &, long);
    // Own: the value read from the file's text (false when it is not one) and written as it.
    bool (*read)(const std::string &text, SettingValues &v);
    std::string (*write)(const SettingValues &v);
    // Flag: whether it feeds a feature of the game's (switchFeatures), and which.
    bool feeds;
    HostServices::Feature feature;
};

namespace settingtable {

template <auto M> long get(const SettingValues &v) {
    return (long)(v.*M);
}
template <auto M> void set(SettingValues &v, long n) {
    v.*M = static_cast<std::remove_reference_t<decltype(v.*M)>>(n);
}

constexpr OptionChoice kScalings[] = {{kScalingNames[0], (int)Scaling::Sharp},
                                      {kScalingNames[1], (int)Scaling::Integer},
                                      {kScalingNames[2], (int)Scaling::Smooth}};
static_assert(sizeof kScalings / sizeof kScalings[0] == kScalingCount, "a word for each mode");
constexpr OptionChoice kSpeeds[] = {{"100", 100}, {"75", 75}, {"50", 50}};
// The speed takes the speeds a window plays at, in their order.
constexpr bool speedsAgree() {
    constexpr size_t n = sizeof kGameSpeeds / sizeof kGameSpeeds[0];
    if (sizeof kSpeeds / sizeof kSpeeds[0] != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (kSpeeds[i].value != kGameSpeeds[i])
            return false;
    return true;
}
static_assert(speedsAgree(), "the speed's words are not the game's speeds");

bool readWindow(const std::string &text, SettingValues &v);
std::string writeWindow(const SettingValues &v);
bool readPosition(const std::string &text, SettingValues &v);
std::string writePosition(const SettingValues &v);

// The kinds of setting, as the table's rows spell them.
// clang-format off
template <auto M>
constexpr SettingInfo flag(const char *name, const char *fallback, bool pageKeeps,
                           const char *comment) {
    return {name, SettingKind::Flag, fallback, nullptr, 0, "yes or no", comment, pageKeeps,
            get<M>, set<M>, nullptr, nullptr, false, {}};
}
template <auto M>
constexpr SettingInfo flag(const char *name, const char *fallback, bool pageKeeps,
                           const char *comment, HostServices::Feature feeds) {
    return {name, SettingKind::Flag, fallback, nullptr, 0, "yes or no", comment, pageKeeps,
            get<M>, set<M>, nullptr, nullptr, true, feeds};
}
template <auto M>
constexpr SettingInfo percent(const char *name, const char *fallback, const char *comment) {
    return {name, SettingKind::Percent, fallback, nullptr, 0, "a whole number from 0 to 100",
            comment, true, get<M>, set<M>, nullptr, nullptr, false, {}};
}
template <auto M, SettingKind K, size_t N>
constexpr SettingInfo words(const char *name, const OptionChoice (&choices)[N],
                            const char *fallback, const char *expected, const char *comment) {
    return {name, K, fallback, choices, N, expected, comment, true, get<M>, set<M>, nullptr,
            nullptr, false, {}};
}
constexpr SettingInfo own(const char *name, bool (*read)(const std::string &, SettingValues &),
                          std::string (*write)(const SettingValues &), const char *fallback,
                          bool pageKeeps, const char *expected, const char *comment) {
    return {name, SettingKind::Own, fallback, nullptr, 0, expected, comment, pageKeeps, nullptr,
            nullptr, read, write, false, {}};
}
// clang-format on

using V = SettingValues;

// Every setting once, in the order of a new settings file. The rows read:
//   flag<field>(name, default, whether a page keeps it, comment[, the Feature it feeds])
//   percent<field>(name, default, comment)
//   words<field, Word or Step>(name, its words, default, what a bad value was expected to be,
//                              comment)
//   own(name, read, write, default, whether a page keeps it, expected, comment)
// A comment of several lines puts "# " after each \n; an empty one writes none.
// clang-format off
inline constexpr SettingInfo kSettingTable[] = {
    words<&V::scaling, SettingKind::Word>(
        "scaling", kScalings, "sharp", "sharp, integer or smooth",
        "sharp (whole multiples, then a light smoothing), integer (whole multiples, black\n"
        "# bars) or smooth"),
    flag<&V::fullscreen>("fullscreen", "no", false, "yes or no"),
    own("window", readWindow, writeWindow, "auto", false,
        "WIDTHxHEIGHT from 320x240, or auto",
        "window size in pixels, WIDTHxHEIGHT, or auto to fit the desktop"),
    own("window-position", readPosition, writePosition,
        "centered", false, "X,Y or centered",
        "X,Y of the window's top left corner, or centered"),
    percent<&V::volume>("volume", "100", "sound volume, 0 to 100"),
    flag<&V::mute>("mute", "no", true, "yes or no"),
    flag<&V::focusPause>("pause-on-focus-loss", "yes", true,
        "yes: the game stands still while its window is in the background"),
    flag<&V::showLevel>("show-level", "yes", true,
        "yes: the number of the level in play shows in the window's top-left corner"),
    words<&V::speed, SettingKind::Step>(
        "speed", kSpeeds, "100", "100, 75 or 50",
        "the game's speed in per cent: 100, 75 or 50 (frames come less often; the rules\n"
        "# and the sound stay the same)"),
    flag<&V::colourMarks>("colour-marks", "no", true,
        "yes: each colour's blocks carry a mark of its own shape, and the ball's colour\n"
        "# shows large with its mark beside the lives",
        HostServices::Feature::ColourMarks),
    percent<&V::musicVolume>("music-volume", "100",
        "the music's volume and the sound effects', 0 to 100, under the volume above"),
    percent<&V::effectsVolume>("effects-volume", "100", ""),
    flag<&V::mono>("mono", "no", true,
        "yes: both speakers play the same, for one speaker or one ear"),
    flag<&V::rumble>("rumble", "yes", true,
        "no: the game controller never rumbles"),
};
// clang-format on

} // namespace settingtable

using settingtable::kSettingTable;
constexpr size_t kSettingCount = sizeof kSettingTable / sizeof kSettingTable[0];

// The row of the setting NAME (at compile time too), or kSettingCount.
constexpr size_t settingIndex(std::string_view name) {
    for (size_t i = 0; i < kSettingCount; i++)
        if (name == kSettingTable[i].name)
            return i;
    return kSettingCount;
}
// The row of the setting NAME as the file spells it, or null.
const SettingInfo *findSetting(const std::string &name);
// The row whose field is M.
template <auto M> const SettingInfo &settingOf() {
    for (const SettingInfo &s : kSettingTable)
        if (s.get == &settingtable::get<M>)
            return s;
    return kSettingTable[0]; // not reached: every field has its row
}

// Reads TEXT, as the settings file gives it, into the setting's field of V; false, with V as it
// was, when it is not one of the setting's values.
bool readSetting(const SettingInfo &s, const std::string &text, SettingValues &v);
// The setting's value in V as the settings file writes it.
std::string settingText(const SettingInfo &s, const SettingValues &v);

// Switches every feature a setting feeds (HostServices::setFeature) to its value in V.
void switchFeatures(const SettingValues &v);

// Settings given for one run (the command line's): a setting's name and its value as the file
// writes it, in the order given.
using SettingLayer = std::vector<std::pair<std::string, std::string>>;
// Puts LAYER's values on top of V.
void applyLayer(const SettingLayer &layer, SettingValues &v);

// The values a run goes by: KEPT (the defaults, then the settings file, then what the player
// changed, which is what is written back) with this run's command line on top, under the
// player's changes.
class SettingStack {
  public:
    // Starts from KEPT with FORTHISRUN on top; KEPT must outlive the stack.
    void start(SettingValues &kept, const SettingLayer &forThisRun);
    // The values in force.
    const SettingValues &now() const { return now_; }
    // The player set the field M to VALUE: in force at once, and kept to be written back.
    // Returns the setting's name.
    template <auto M, class T> const char *change(T value) {
        now_.*M = value;
        kept_->*M = value;
        return settingOf<M>().name;
    }
    // The same for the setting S, a Flag, Percent, Word or Step, by its row.
    const char *change(const SettingInfo &s, long value) {
        s.set(now_, value);
        s.set(*kept_, value);
        return s.name;
    }

  private:
    SettingValues *kept_ = nullptr;
    SettingValues now_;
};
