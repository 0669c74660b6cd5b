#include "options.h"

#include "headless.h"
#include "hostfile.h"
#include "kit/ogc.h"
#include "text.h"
#include "version.h"

#include <algorithm>
#include <type_traits>

namespace {

// The last frame --frames and --screenshot accept.
constexpr long kLastFrame = 1000000000L;

// clang-format off
constexpr OptionChoice kTvModes[] = {{"ntsc", VI_NTSC}, {"pal", VI_PAL}, {"mpal", VI_MPAL}};
// clang-format on

// The kinds of value, as the table's rows spell them.
constexpr OptionRead usage() {
    // Needs no "expected" text, as parseHostOptions answers this kind before any value is read.
    return {OptionKind::Usage, 0, 0, 0, nullptr, 0, nullptr};
}
constexpr OptionRead version() {
    return {OptionKind::Version, 0, 0, 0, nullptr, 0, nullptr};
}
// The number is cast to the field's type when stored, so the same helper serves bool fields and
// the int fields where -1 means not given.
constexpr OptionRead flag(long fixed) {
    return {OptionKind::Switch, fixed, 0, 0, nullptr, 0, nullptr};
}
constexpr OptionRead fileName() {
    return {OptionKind::FileName, 0, 0, 0, nullptr, 0, "a file name"};
}
constexpr OptionRead maybeText(long fixed) {
    return {OptionKind::MaybeText, fixed, 0, 0, nullptr, 0, "nothing or a word"};
}
constexpr OptionRead folder() {
    return {OptionKind::Folder, 0, 0, 0, nullptr, 0, "a folder"};
}
constexpr OptionRead number(long lo, long hi, const char *expected) {
    return {OptionKind::Number, 0, lo, hi, nullptr, 0, expected};
}
// Taking the array by reference lets N be deduced, so pointer and count cannot disagree. Only the
// pointer is kept, so the array must live as long as the table.
template <size_t N>
constexpr OptionRead choice(const OptionChoice (&choices)[N], const char *expected) {
    return {OptionKind::Choice, 0, 0, 0, choices, N, expected};
}
constexpr OptionRead frameFile(long lo, long hi, const char *expected) {
    return {OptionKind::FrameFile, 0, lo, hi, nullptr, 0, expected};
}

// Stores a value in the field M of HostOptions: the text in a string, the frame and file at the
// end of a list of them, else the number.
template <auto M> void into(HostOptions &o, const OptionValue &v) {
    // M is a pointer to a member, fixed at compile time, so each field gets a plain function whose
    // address fits the store column.
    auto &field = o.*M;
    using Field = std::remove_reference_t<decltype(field)>;
    // Only the branch for the field's type is compiled; the cast in the last one would not build
    // for a string or a list. A Choice fills both number and text, and the field's type picks:
    // --tv stores the number, --scaling the word.
    if constexpr (std::is_same_v<Field, std::string>)
        field = v.text;
    else if constexpr (std::is_same_v<Field, std::vector<std::pair<long, std::string>>>)
        field.emplace_back(v.number, v.text);
    else
        field = static_cast<Field>(v.number);
}

// --edit: the editor, on what its value names.
void intoEdit(HostOptions &o, const OptionValue &v) {
    // Kept apart from the text, which is empty both when --edit has no value and when it was not
    // given at all.
    o.edit = true;
    o.editWhat = v.text;
}

// An option that gives the setting of row I for this run, as the settings file would: a switch
// FIXED's yes (1) or no (0); otherwise the value read as the setting's words or range allow.
template <size_t I> void intoSetting(HostOptions &o, const OptionValue &v) {
    static_assert(I < kSettingCount, "the option names a setting that is not in the table");
    const SettingInfo &s = kSettingTable[I];
    std::string value = v.text;
    if (s.kind == SettingKind::Flag)
        value = v.number ? "yes" : "no";
    else if (s.kind == SettingKind::Percent)
        value = std::to_string(v.number);
    o.forThisRun.emplace_back(s.name, value);
}
template <size_t I>
constexpr HostOptionInfo givesSetting(const char *name, const char *arg, long fixed,
                                      const char *help) {
    const SettingInfo &s = kSettingTable[I];
    OptionRead read = flag(fixed);
    if (s.kind == SettingKind::Percent)
        read = number(0, 100, s.expected);
    else if (s.kind == SettingKind::Word || s.kind == SettingKind::Step)
        read = {OptionKind::Choice, 0, 0, 0, s.words, s.wordCount, s.expected};
    return {name, nullptr, arg, intoSetting<I>, read, help};
}

// The rows name the fields of HostOptions as O::field.
using O = HostOptions;

} // namespace

// Every option once: how the command line reads it, where it goes, and its lines in --help and
// the man page. An option that gives a setting for this run names the setting's row, which says
// what its value may be (givesSetting).
// clang-format off
constexpr HostOptionInfo hostOptionTable[] = {
    // name               short    value            where it goes          how the value is read
    //                    help
    {"--headless",       nullptr, nullptr,         into<&O::headless>,    flag(true),
                          "no window and no sound device; runs as fast as it can"},
    {"--frames",         nullptr, "N",             into<&O::frames>,      number(1, kLastFrame, "a number of frames from 1"),
                          "stop after N displayed frames"},
    {"--input",          nullptr, "FILE",          into<&O::input>,       fileName(),
                          "play controller port 0 from an input script"},
    {"--record",         nullptr, "FILE",          into<&O::record>,      fileName(),
                          "write the controller input of this run as an input script"},
    {"--trace",          nullptr, "FILE",          into<&O::trace>,       fileName(),
                          "write one JSON line of game state per displayed frame"},
    {"--screenshot",     nullptr, "N:FILE",        into<&O::screenshots>, frameFile(1, kLastFrame, "FRAME:FILE with a frame number from 1"),
                          "write the picture shown at frame N as PNG (repeatable)"},
    {"--tv",             nullptr, "ntsc|pal|mpal", into<&O::tv>,          choice(kTvModes, "ntsc, pal or mpal"),
                          "TV mode the console reports (default ntsc)"},
    {"--level",          nullptr, "N",             into<&O::level>,       number(0, 1000000, "a level number from 0 to 1000000"),
                          "start at level N (above 33: a level file under --host-dir\n"
                          "or the data folder's levels/)"},
    {"--play-code",      nullptr, "CODE",          into<&O::playCode>,    fileName(),
                          "play the level of a level code (or of a link or text with\n"
                          "one in it), as level 34 or --level N"},
    {"--level-code",     nullptr, "FILE",          into<&O::levelCode>,   fileName(),
                          "print the level code of a level file and exit"},
    {"--check-level",    nullptr, "FILE",          into<&O::checkLevel>,  fileName(),
                          "print whether a level file can be cleared and exit:\n"
                          "0 it can, 1 it cannot, 3 not decided, 2 not a level"},
    {"--edit",           nullptr, "[N|FILE]",      intoEdit,              maybeText(1),
                          "open the level editor: a new level, level N\n"
                          "(a built-in one as a copy) or a level file"},
    {"--host-dir",       nullptr, "DIR",           into<&O::hostDir>,     folder(),
                          "folder for files not built in (default: current folder)"},
    {"--card-dir",       nullptr, "DIR",           into<&O::cardDir>,     folder(),
                          "folder of the memory card in slot B\n"
                          "(default: " QUENORA_DATA_DIR_NAMED ")"},
    {"--settings",       nullptr, "FILE",          into<&O::settings>,    fileName(),
                          "settings file (default: " QUENORA_SETTINGS_FILE_NAMED ")"},
    {"--scale",          nullptr, "N",             into<&O::scale>,       number(1, 8, "a whole number from 1 to 8"),
                          "window size as a multiple of 640 pixels wide, for this run"},
    givesSetting<settingIndex("fullscreen")>("--fullscreen", nullptr, 1,
                          "start in fullscreen, for this run\n"
                          "(a key toggles it: see CONTROLS)"),
    givesSetting<settingIndex("fullscreen")>("--windowed", nullptr, 0,
                          "start in a window, for this run"),
    givesSetting<settingIndex("scaling")>("--scaling", "MODE", 0,
                          "sharp, integer or smooth, for this run\n"
                          "(a key cycles them: see CONTROLS)"),
    givesSetting<settingIndex("volume")>("--volume", "N", 0,
                          "sound volume from 0 to 100, for this run\n"
                          "(keys turn it down and up: see CONTROLS)"),
    givesSetting<settingIndex("mute")>("--mute", nullptr, 1,
                          "start with the sound muted, for this run\n"
                          "(a key toggles it: see CONTROLS)"),
    givesSetting<settingIndex("colour-marks")>("--colour-marks", nullptr, 1,
                          "mark each colour's blocks with a shape of its own, for this run\n"
                          "(a key toggles it: see CONTROLS)"),
    givesSetting<settingIndex("pause-on-focus-loss")>("--no-focus-pause", nullptr, 0,
                          "keep playing while the window is in the background"),
    givesSetting<settingIndex("speed")>("--speed", "100|75|50", 0,
                          "play at that per cent of the frame rate, for this run\n"
                          "(a key cycles it: see CONTROLS; headless runs ignore it)"),
    {"--audio-out",      nullptr, "FILE",          into<&O::audioOut>,    fileName(),
                          "headless: write the sound the game played as a 48 kHz WAV file"},
    {"--pictures",       nullptr, nullptr,         into<&O::pictures>,    flag(true),
                          "compose every frame's picture even when nothing looks at it\n"
                          "(for measuring)"},
    {"--kit-log",        nullptr, "FILE",          into<&O::kitLog>,      fileName(),
                          "write the kit calls of the run, one a line (for tests)"},
    {"--help",           "-h",    nullptr,         nullptr,               usage(),
                          "print this and exit"},
    {"--version",        "-V",    nullptr,         nullptr,               version(),
                          "print the version and exit"},
};
// clang-format on
const size_t hostOptionCount = sizeof hostOptionTable / sizeof hostOptionTable[0];

// Each row agrees with itself: a value shown in --help exactly where one is read, and a place to
// store it for all but --help and --version.
static constexpr bool rowsAgree() {
    for (const HostOptionInfo &o : hostOptionTable) {
        const OptionKind k = o.read.kind;
        const bool stops = k == OptionKind::Usage || k == OptionKind::Version;
        if ((o.arg != nullptr) != (!stops && k != OptionKind::Switch) || o.store.stores == stops)
            return false;
    }
    return true;
}
static_assert(rowsAgree(), "an option's value, kind and store disagree");

// Matches whole names only, with no shortened forms. The pointer returned leads into the static
// table and stays valid; null means no such option.
static const HostOptionInfo *findOption(const std::string &name) {
    for (const HostOptionInfo &o : hostOptionTable)
        if (name == o.name || (o.shortName && name == o.shortName))
            return &o;
    return nullptr;
}

// Each option gets its name and value on the left and its help from column 24 on.
std::string hostUsage() {
    std::string s = "Usage: quenora [options]\n";
    for (const HostOptionInfo &o : hostOptionTable) {
        std::string head = "  ";
        if (o.shortName)
            head += std::string(o.shortName) + ", ";
        head += o.name;
        if (o.arg)
            head += std::string(" ") + o.arg;
        // Pads to 24 characters: "  --headless" has 12 and gets 12 spaces. A head of 24 or more
        // still gets one space, so name and help never run together.
        head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
        std::string help = o.help;
        // Every newline in the help starts another output line, including the one inside the
        // settings file's default. After the first line the head is replaced by 24 spaces, which
        // keeps the help in its column.
        for (size_t nl; (nl = help.find('\n')) != std::string::npos;) {
            s += head + help.substr(0, nl) + "\n";
            help.erase(0, nl + 1);
            head.assign(24, ' ');
        }
        s += head + help + "\n";
    }
    return s;
}

// Reads WORD as the value of an option of kind R into V; false when the option refuses it.
static bool readValue(const OptionRead &r, const std::string &word, OptionValue &v) {
    // A refused value may leave V partly filled, as with a FrameFile whose file is present but
    // whose frame is bad; the caller must not store it then.
    switch (r.kind) {
    case OptionKind::Usage:
    case OptionKind::Version:
    case OptionKind::Switch:
        v.number = r.fixed;
        return true;
    case OptionKind::FileName:
    case OptionKind::Folder:
        // An empty word, as from "--card-dir=", is refused, because an empty string in HostOptions
        // already stands for the default or for an option not given.
        v.text = word;
        return !word.empty();
    case OptionKind::MaybeText:
        // No word is refused here, so "--edit=" means the same as "--edit" alone.
        v.number = r.fixed;
        v.text = word;
        return true;
    case OptionKind::Number:
        return text::parseInt(word, r.lo, r.hi, v.number);
    case OptionKind::Choice:
        // The word must match exactly, case included.
        for (size_t i = 0; i < r.choiceCount; i++)
            if (word == r.choices[i].word) {
                v.number = r.choices[i].value;
                v.text = word;
                return true;
            }
        return false;
    case OptionKind::FrameFile: {
        // Splits at the first colon, so the file name may hold more of them: "60:a:b.png" is frame
        // 60 and file "a:b.png". "60:" is refused for its missing file name.
        size_t colon = word.find(':');
        if (colon == std::string::npos || colon + 1 >= word.size())
            return false;
        v.text = word.substr(colon + 1);
        return text::parseInt(word.substr(0, colon), r.lo, r.hi, v.number);
    }
    }
    return false;
}

// Stops at the first thing that settles the outcome: --help wins over a bad option after it but
// not over one before it. O keeps what was stored up to then, even when 2 is returned. A repeated
// option overwrites its field, except --screenshot, which adds to its list.
int parseHostOptions(int argc, char **argv, HostOptions &o, std::string &out, std::string &err) {
    for (int i = 1; i < argc; i++) {
        // "--name=value" gives the value in the same word.
        std::string a = argv[i], word;
        bool hasInline = false;
        size_t eq = a.find('=');
        // The first '=' ends the name, so "--input=a=b" gives the value "a=b". Words with a single
        // dash are not split, so "-h=1" is looked up whole and is unknown.
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            word = a.substr(eq + 1);
            a.erase(eq);
            hasInline = true;
        }
        const HostOptionInfo *opt = findOption(a);
        if (!opt) {
            // Quotes the whole word as given, before the cut at '=', in printable form because it
            // comes from outside.
            err = "quenora: unknown option '" + hostfile::printable(argv[i]) + "' (see --help)";
            return 2;
        }
        // A switch written with a value ("--headless=0") would be taken as set: refuse it.
        if (hasInline && !opt->arg) {
            err = "quenora: option " + a + " takes no value (see --help)";
            return 2;
        }
        // This kind and the next must return before the end of the loop, where store is called,
        // since their rows have none.
        if (opt->read.kind == OptionKind::Usage) {
            out = hostUsage();
            return 0;
        }
        if (opt->read.kind == OptionKind::Version) {
            out = "quenora " QUENORA_VERSION "\n";
            return 0;
        }
        // A single dash is enough to count as an option here: "--edit -h" opens no file but goes
        // on to -h. A file name that starts with a dash has to be written "--edit=-name".
        if (opt->read.kind == OptionKind::MaybeText && !hasInline) {
            // Its value is the next word, unless that is another option or there is none.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                word = argv[++i];
        } else if (opt->arg && !hasInline) {
            // The next option is not this one's value: "--input --trace t.json" lacks a
            // script. A value that starts with "--" is written "--input=--name".
            if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
                err = "quenora: option " + a + " needs a value (see --help)";
                return 2;
            }
            // Advancing i keeps the loop from reading the value as an option. Only a leading "--"
            // was ruled out, so in "--volume -5" the word "-5" is taken as the value and judged by
            // readValue.
            word = argv[++i];
        }
        // Made anew for each option, so no number or text carries over from the one before.
        OptionValue v;
        if (!readValue(opt->read, word, v)) {
            // The kinds readValue can refuse all have an "expected" text; a new kind that can fail
            // needs one too, as a null pointer must not be appended to a string.
            err = "quenora: bad value '" + hostfile::printable(word) + "' for " + a +
                  ": expected " + opt->read.expected;
            return 2;
        }
        opt->store(o, v);
    }
    // Done last because options may come in any order, so their combination is known only here. A
    // refusal counts as a bad option.
    return checkHeadlessOptions(o, err) ? -1 : 2;
}
