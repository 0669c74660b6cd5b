// Command line of the host run.
#pragma once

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
    // Desktop settings given for this run only; -1 (or empty) leaves the settings file's.
    int scale = 0;       // 0: the remembered window, else fit the desktop
    int fullscreen = -1; // 1 --fullscreen, 0 --windowed
    std::string scaling;
    int volume = -1;
    int mute = -1;
    bool focusPause = true;
    std::string kitLog;    // kit calls of the run, one a line
    std::string audioOut;  // WAV file of everything the audio DMA played (headless)
    bool pictures = false; // compose every frame's picture even when nothing looks at it
};

// Parses argv into opts. Returns -1 to run, 0 after --help/--version (printed to out),
// 2 after a bad option (one line printed to err).
int parseHostOptions(int argc, char **argv, HostOptions &opts, std::string &out, std::string &err);

// One option of the command line: its name, short form, value and help (lines split by \n).
struct HostOptionInfo {
    const char *name;
    const char *shortName; // or null
    const char *arg;       // null for a switch
    const char *help;
};
extern const HostOptionInfo hostOptionTable[];
extern const size_t hostOptionCount;

// The --help text, made from the table.
std::string hostUsage();
