// Command line of the host run.
#pragma once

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
    std::string cardDir; // empty: the user's data folder
    int scale = 0;       // 0: fit the desktop
    bool fullscreen = false;
    std::string kitLog;    // kit calls of the run, one a line
    std::string audioOut;  // WAV file of everything the audio DMA played (headless)
    bool pictures = false; // compose every frame's picture even when nothing looks at it
};

// Parses argv into opts. Returns -1 to run, 0 after --help/--version (printed to out),
// 2 after a bad option (one line printed to err).
int parseHostOptions(int argc, char **argv, HostOptions &opts, std::string &out, std::string &err);

const char *hostUsage();
