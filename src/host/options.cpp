#include "options.h"

#include "hostfile.h"
#include "kit/ogc.h"
#include "text.h"
#include "version.h"

#include <algorithm>

// Every option once: --help, the man page and the README's list are made from this table.
// clang-format off
const HostOptionInfo hostOptionTable[] = {
    {"--headless",   nullptr, nullptr,        "no window and no sound device; runs as fast as it can"},
    {"--frames",     nullptr, "N",            "stop after N displayed frames"},
    {"--input",      nullptr, "FILE",         "play controller port 0 from an input script"},
    {"--record",     nullptr, "FILE",         "write the controller input of this run as an input script"},
    {"--trace",      nullptr, "FILE",         "write one JSON line of game state per displayed frame"},
    {"--screenshot", nullptr, "N:FILE",       "write the picture shown at frame N as PNG (repeatable)"},
    {"--tv",         nullptr, "ntsc|pal|mpal", "TV mode the console reports (default ntsc)"},
    {"--level",      nullptr, "N",            "start at level N (above 33: a level file under --host-dir)"},
    {"--host-dir",   nullptr, "DIR",          "folder for files not built in (default: current folder)"},
    {"--card-dir",   nullptr, "DIR",          "folder of the memory card in slot B\n"
                                              "(default: $XDG_DATA_HOME/quenora or ~/.local/share/quenora)"},
    {"--settings",   nullptr, "FILE",         "settings file (default: $XDG_CONFIG_HOME/quenora/settings.conf\n"
                                              "or ~/.config/quenora/settings.conf)"},
    {"--scale",      nullptr, "N",            "window size as a multiple of 640 pixels wide, for this run"},
    {"--fullscreen", nullptr, nullptr,        "start in fullscreen, for this run (F11 or Alt+Enter toggles)"},
    {"--windowed",   nullptr, nullptr,        "start in a window, for this run"},
    {"--scaling",    nullptr, "MODE",         "sharp, integer or smooth, for this run (F10 cycles)"},
    {"--volume",     nullptr, "N",            "sound volume from 0 to 100, for this run (F8 and F9)"},
    {"--mute",       nullptr, nullptr,        "start with the sound muted, for this run (F7 toggles)"},
    {"--no-focus-pause", nullptr, nullptr,    "keep playing while the window is in the background"},
    {"--audio-out",  nullptr, "FILE",         "headless: write the sound the game played as a 48 kHz WAV file"},
    {"--pictures",   nullptr, nullptr,        "compose every frame's picture even when nothing looks at it\n"
                                              "(for measuring)"},
    {"--kit-log",    nullptr, "FILE",         "write the kit calls of the run, one a line (for tests)"},
    {"--help",       "-h",    nullptr,        "print this and exit"},
    {"--version",    "-V",    nullptr,        "print the version and exit"},
};
// clang-format on
const size_t hostOptionCount = sizeof hostOptionTable / sizeof hostOptionTable[0];

static const HostOptionInfo *findOption(const std::string &name) {
    for (const HostOptionInfo &o : hostOptionTable)
        if (name == o.name || (o.shortName && name == o.shortName))
            return &o;
    return nullptr;
}

std::string hostUsage() {
    std::string s = "Usage: quenora [options]\n";
    for (const HostOptionInfo &o : hostOptionTable) {
        std::string head = "  ";
        if (o.shortName)
            head += std::string(o.shortName) + ", ";
        head += o.name;
        if (o.arg)
            head += std::string(" ") + o.arg;
        head.resize(std::max<size_t>(head.size() + 1, 24), ' ');
        std::string help = o.help;
        for (size_t nl; (nl = help.find('\n')) != std::string::npos;) {
            s += head + help.substr(0, nl) + "\n";
            help.erase(0, nl + 1);
            head.assign(24, ' ');
        }
        s += head + help + "\n";
    }
    return s;
}

// The options that name a file to read or write, and where each is kept.
static std::string HostOptions::*fileOption(const std::string &name) {
    static const struct {
        const char *name;
        std::string HostOptions::*member;
    } files[] = {
        {"--input", &HostOptions::input},        {"--record", &HostOptions::record},
        {"--trace", &HostOptions::trace},        {"--kit-log", &HostOptions::kitLog},
        {"--audio-out", &HostOptions::audioOut},
    };
    for (const auto &f : files)
        if (name == f.name)
            return f.member;
    return nullptr;
}

int parseHostOptions(int argc, char **argv, HostOptions &o, std::string &out, std::string &err) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        std::string val;
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            size_t eq = a.find('=');
            if (eq != std::string::npos) {
                val = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        auto need = [&](std::string &v) -> bool {
            if (hasInline) {
                v = val;
                return true;
            }
            // The next option is not this one's value: "--input --trace t.json" lacks a
            // script. A value that starts with "--" is written "--input=--name".
            if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
                err = "quenora: option " + a + " needs a value (see --help)";
                return false;
            }
            v = argv[++i];
            return true;
        };
        auto bad = [&](const std::string &v, const char *what) {
            err = "quenora: bad value '" + hostfile::printable(v) + "' for " + a + ": " + what;
            return 2;
        };
        // A switch written with a value ("--headless=0") would be taken as set: refuse it.
        const HostOptionInfo *info = findOption(a);
        if (hasInline && info && !info->arg) {
            err = "quenora: option " + a + " takes no value (see --help)";
            return 2;
        }
        std::string v;
        long n = 0;
        if (a == "--help" || a == "-h") {
            out = hostUsage();
            return 0;
        } else if (a == "--version" || a == "-V") {
            out = "quenora " QUENORA_VERSION "\n";
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen" || a == "--windowed") {
            o.fullscreen = a == "--fullscreen" ? 1 : 0;
        } else if (a == "--mute") {
            o.mute = 1;
        } else if (a == "--no-focus-pause") {
            o.focusPause = false;
        } else if (a == "--pictures") {
            o.pictures = true;
        } else if (a == "--frames") {
            if (!need(v))
                return 2;
            if (!text::parseInt(v, 1, 1000000000L, n))
                return bad(v, "expected a number of frames from 1");
            o.frames = n;
        } else if (std::string HostOptions::*file = fileOption(a)) {
            if (!need(v))
                return 2;
            if (v.empty())
                return bad(v, "expected a file name");
            o.*file = v;
        } else if (a == "--screenshot") {
            if (!need(v))
                return 2;
            size_t c = v.find(':');
            if (c == std::string::npos || c + 1 >= v.size() ||
                !text::parseInt(v.substr(0, c), 1, 1000000000L, n))
                return bad(v, "expected FRAME:FILE with a frame number from 1");
            o.screenshots.emplace_back(n, v.substr(c + 1));
        } else if (a == "--tv") {
            if (!need(v))
                return 2;
            if (v == "ntsc")
                o.tv = VI_NTSC;
            else if (v == "pal")
                o.tv = VI_PAL;
            else if (v == "mpal")
                o.tv = VI_MPAL;
            else
                return bad(v, "expected ntsc, pal or mpal");
        } else if (a == "--level") {
            if (!need(v))
                return 2;
            if (!text::parseInt(v, 0, 1000000, n))
                return bad(v, "expected a level number from 0 to 1000000");
            o.level = (int)n;
        } else if (a == "--host-dir") {
            if (!need(v))
                return 2;
            if (v.empty())
                return bad(v, "expected a folder");
            o.hostDir = v;
        } else if (a == "--card-dir") {
            if (!need(v))
                return 2;
            if (v.empty())
                return bad(v, "expected a folder");
            o.cardDir = v;
        } else if (a == "--settings") {
            if (!need(v))
                return 2;
            if (v.empty())
                return bad(v, "expected a file name");
            o.settings = v;
        } else if (a == "--scaling") {
            if (!need(v))
                return 2;
            if (v != "sharp" && v != "integer" && v != "smooth")
                return bad(v, "expected sharp, integer or smooth");
            o.scaling = v;
        } else if (a == "--volume") {
            if (!need(v))
                return 2;
            if (!text::parseInt(v, 0, 100, n))
                return bad(v, "expected a whole number from 0 to 100");
            o.volume = (int)n;
        } else if (a == "--scale") {
            if (!need(v))
                return 2;
            if (!text::parseInt(v, 1, 8, n))
                return bad(v, "expected a whole number from 1 to 8");
            o.scale = (int)n;
        } else {
            err = "quenora: unknown option '" + hostfile::printable(argv[i]) + "' (see --help)";
            return 2;
        }
    }
    if (!o.audioOut.empty() && !o.headless) {
        err = "quenora: --audio-out needs --headless (a window plays the sound on the device)";
        return 2;
    }
    if (o.headless && o.frames < 0 && o.input.empty()) {
        err = "quenora: a headless run needs --frames N or --input FILE to know when to stop";
        return 2;
    }
    return -1;
}
