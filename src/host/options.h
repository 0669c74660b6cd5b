// Command line of the host run. An option that gives a setting for one run names its row of
// the settings' table (settingtable.h), which says what it takes.
#pragma once

#include "settingtable.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct HostOptions {
    bool headless = false;
    long frames = -1; // stop after this many displayed frames; -1: no limit
    std::string input;
    std::string record;
    std::string trace;
    std::vector<std::pair<long, std::string>> screenshots; // frame, file
    int tv = 0;                                            // VI_NTSC, VI_PAL or VI_MPAL
    int level = 0;
    std::string hostDir = ".";
    std::string cardDir;  // empty: the user's data folder
    std::string settings; // empty: the user's settings file
    // Desktop settings given for this run only: the window's size, and the settings of the
    // settings' table that options give (their names and values as the settings file has them).
    int scale = 0; // 0: the remembered window, else fit the desktop
    SettingLayer forThisRun;
    std::string kitLog;     // kit calls of the run, one a line
    std::string audioOut;   // WAV file of everything the audio DMA played (headless)
    bool pictures = false;  // compose every frame's picture even when nothing looks at it
    std::string checkLevel; // --check-level FILE: print the solver's verdict and exit
    std::string levelCode;  // --level-code FILE: print the file's level code and exit
    std::string playCode;   // --play-code CODE: play the code's level (as --level, from 34)
    bool edit = false;      // --edit [N|FILE]: the level editor instead of the game
    std::string editWhat;   // ... on level N or FILE; empty: a new level
};

// Parses argv into opts. Returns -1 to run, 0 after --help/--version (printed to out),
// 2 after a bad option (one line printed to err).
int parseHostOptions(int argc, char **argv, HostOptions &opts, std::string &out, std::string &err);

// What an option's value is.
enum class OptionKind {
    Usage,     // --help: prints the usage and stops
    Version,   // --version: prints the version and stops
    Switch,    // no value: stores its fixed number
    FileName,  // any text but the empty one
    Folder,    // any text but the empty one
    Number,    // a whole number from lo to hi
    Choice,    // one of the words of its choices
    FrameFile, // FRAME:FILE, the frame a whole number from lo to hi and the file not empty
    MaybeText, // the next word when it is not an option, else nothing
};

// How an option reads its value, and what the message for a bad one says it expected.
struct OptionRead {
    OptionKind kind;
    long fixed;                  // Switch: the number it stores
    long lo, hi;                 // Number and FrameFile's frame: the range
    const OptionChoice *choices; // Choice: the words it accepts
    size_t choiceCount;
    const char *expected; // "bad value 'X' for --name: expected ..."
};

// A value as read: the number (a Switch's fixed one, a Number, a Choice's, a FrameFile's frame)
// and the text (the file, the folder, the word chosen).
struct OptionValue {
    long number = 0;
    std::string text;
};

// One option of the command line: its name, short form and value, where the value goes in
// HostOptions and how it is read, and its help (lines split by \n).
// Where a row puts its value: a function, or nothing (written nullptr). It knows which without
// comparing the function's address with null, which some compilers cannot do at compile time
// (GCC with -fsanitize=null), where the table's rows are checked.
struct OptionStore {
    using Function = void (*)(HostOptions &, const OptionValue &);
    constexpr OptionStore(std::nullptr_t) {}
    constexpr OptionStore(Function f) : function(f), stores(true) {}
    void operator()(HostOptions &o, const OptionValue &v) const { function(o, v); }
    Function function = nullptr;
    bool stores = false;
};

struct HostOptionInfo {
    const char *name;
    const char *shortName; // or null
    const char *arg;       // null for a switch
    OptionStore store;     // nullptr for --help and --version
    OptionRead read;
    const char *help;
};
extern const HostOptionInfo hostOptionTable[];
extern const size_t hostOptionCount;

// The --help text, made from the table.
std::string hostUsage();
