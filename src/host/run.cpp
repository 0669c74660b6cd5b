// The host run: the kit's host. It holds the command line, the front end, the input script and
// its record, the frame trace, screenshots, the sound file, the memory cards and the end of the
// process, and answers the kit's questions (KitPort).
#include "run.h"

#include "endsignals.h"
#include "headless.h"
#include "hostfile.h"
#include "hostrun.h"
#include "pngfile.h"
#include "testing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <utility>

HostRun &hostRun() {
    static HostRun r;
    return r;
}

std::string cardFolder(const HostOptions &opts) {
    return opts.cardDir.empty() ? hostfile::dataDir() : opts.cardDir;
}

void HostRun::openOutputs() {
    if (!opts.trace.empty()) {
        trace = std::fopen(opts.trace.c_str(), "w");
        if (!trace) {
            std::cerr << "quenora: cannot write trace file '" << hostfile::printable(opts.trace)
                      << "'\n";
            std::exit(2);
        }
    }
    // The input record and the kit call log are written at the end of the run: find out
    // now, not after a long session, that they cannot be.
    if (!opts.audioOut.empty()) {
        std::string error;
        if (!soundFile.open(opts.audioOut, kitAudioRate(), error)) {
            std::cerr << "quenora: " << error << "\n";
            std::exit(2);
        }
    }
    for (const std::string *path : {&opts.record, &opts.kitLog}) {
        if (path->empty())
            continue;
        FILE *f = std::fopen(path->c_str(), "w");
        if (!f) {
            std::cerr << "quenora: cannot write '" << hostfile::printable(*path) << "'\n";
            std::exit(2);
        }
        std::fclose(f);
    }
}

void HostRun::openVideo(int width, int height) {
    if (frontEndOpen || !frontEnd)
        return;
    std::string error;
    if (!frontEnd->open(opts, width, height, kitFramesPerSecond(tvMode()), error)) {
        std::cerr << "quenora: " << error << "\n";
        HOST_Exit(1);
    }
    frontEndOpen = true;
}

void HostRun::present(const KitPicture *shown) {
    if (!frontEndOpen)
        return;
    if (shown)
        frontEnd->present(*shown);
    frontEnd->waitVsync(waitWork);
}

void HostRun::buttons(uint16_t &pad, uint32_t &wpad) {
    pad = 0;
    wpad = 0;
    if (frontEndOpen)
        frontEnd->poll(pad, wpad);
    livePad = pad;
    liveWpad = wpad;
    pad |= std::exchange(carriedPad, (uint16_t)0);
    wpad |= std::exchange(carriedWpad, 0u);
    if (watching) {
        // The route's buttons, not the player's: START stops it, closing the window still
        // leaves. Nothing of it goes into the record.
        if (pad & PAD_BUTTON_START)
            watchStopped = true;
        if ((wpad & kWindowClosed) || (frontEndOpen && frontEnd->quitRequested()) || endSignalled())
            windowClosed = true;
        route.buttonsAt(routeFrame, pad, wpad);
        wpad = (wpad & ~(kWindowClosed | kWatchAsked)) | (windowClosed ? WPAD_BUTTON_HOME : 0);
        return;
    }
    inputSampled = true;
    // The START that stopped a route opens no menu when the game goes on.
    if (startStillHeld && !(pad & PAD_BUTTON_START))
        startStillHeld = false;
    pad &= startStillHeld ? (uint16_t)~PAD_BUTTON_START : (uint16_t)0xFFFF;
    if (buttonSource) {
        pad = (uint16_t)buttonSource();
        wpad = 0;
    } else if (scripted) {
        uint16_t spad;
        uint32_t swpad;
        script.buttonsAt(framesShown + 1, spad, swpad);
        pad |= spad;
        wpad |= swpad;
    }
    // The mouse and the keyboard's text, for the level editor: the window's, or the script's.
    pointerX = pointerY = -1;
    typed.clear();
    if (frontEndOpen) {
        frontEnd->pointer(pointerX, pointerY);
        typed = frontEnd->takeTyped();
    }
    if (scripted && !buttonSource) {
        int x, y;
        script.pointerAt(framesShown + 1, x, y);
        if (x >= 0) {
            pointerX = x;
            pointerY = y;
        }
        typed += script.typedAt(framesShown + 1);
    }
    pointerButtons = pointerX >= 0 ? wpad & kPointerButtons : 0;
    // Closing the window (or a signal to end) is the home button from then on; the record keeps
    // the closing.
    if ((wpad & kWindowClosed) || (frontEndOpen && frontEnd->quitRequested()) || endSignalled())
        windowClosed = true;
    // Asking to watch is no button: HostServices::watchAsked reads it from the script.
    wpad = (wpad & ~(kWindowClosed | kWatchAsked | kPointerButtons)) |
           (windowClosed ? WPAD_BUTTON_HOME : 0);
    recordedPad = pad;
    recordedWpad = wpad | pointerButtons | (windowClosed ? kWindowClosed : 0);
}

void HostRun::frameShown(KitPicture *shown, bool gameRead) {
    if (!gameRead && !watching) {
        carriedPad = livePad;
        carriedWpad = liveWpad;
    }
    livePad = 0;
    liveWpad = 0;
    const bool routeShown = watching;
    if (routeShown) {
        // A frame of the route: shown, but the run's frames do not count it.
        if (++routeFrame > route.totalFrames() || watchStopped) {
            watching = false;
            startStillHeld = watchStopped;
        }
    } else {
        framesShown++;
        if (!opts.record.empty())
            recorder.add(recordedPad, recordedWpad | (watchRecorded ? kWatchAsked : 0), pointerX,
                         pointerY, typed);
        watchRecorded = false;
    }
    inputSampled = false;
    if (shown && !routeShown) {
        for (const auto &s : opts.screenshots) {
            if (s.first != framesShown)
                continue;
            shown->settle();
            std::string error;
            if (!writePng(s.second, shown->pixels.data(), shown->width, shown->height, error))
                std::cerr << "quenora: " << error << "\n";
        }
    }
    // The window was closed. The game leaves at its reading of the controllers, where it sees
    // the home button; in a frame where it read none (a level's banner), the console layer
    // leaves the same way at once instead of keeping the player waiting.
    if (windowClosed && (!gameRead || ++framesSinceClose > 1)) {
        if (leave)
            leave();
        HOST_Exit(0);
    }
    if (routeShown)
        return;
    bool scriptEnded = frontEnd && frontEnd->scriptEndsRun() && scripted && opts.frames < 0 &&
                       framesShown >= script.totalFrames();
    if ((opts.frames > 0 && framesShown >= opts.frames) || scriptEnded)
        HOST_Exit(0);
}

void HostRun::setCard(int slot, const std::string &dir, unsigned sectorSize) {
    cards[slot].reset();
    if (dir.empty())
        return;
    cards[slot] = std::make_unique<FolderCardStore>(dir, sectorSize, [this] {
        if (frontEnd)
            frontEnd->cardStored();
    });
}

KitCardStore *HostRun::card(s32 slot) {
    if (slot != CARD_SLOTA && slot != CARD_SLOTB)
        return nullptr;
    // Slot B holds the player's card folder, slot A no card unless a test inserts one.
    if (!cardsChosen) {
        cardsChosen = true;
        setCard(CARD_SLOTB, cardFolder(opts), 8192);
    }
    return cards[slot].get();
}

// The standard open of a host system also opens folders, FIFOs and devices; the console's
// devices open files only. A folder would read as an empty file, a FIFO hang the game and a
// device read without end, so only regular files open.
FILE *HostRun::openFile(const char *path, const char *mode) {
    int flags;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    int fd = hostfile::openRegular(path, flags);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

FILE *HostRun::openHostFile(const char *name, const char *mode) {
    const bool level = std::strncmp(name, "levels/", 7) == 0 && mode[0] == 'r' &&
                       std::strchr(mode, '+') == nullptr;
    if (level) {
        auto held = heldLevels.find(name);
        if (held != heldLevels.end() && !held->second.empty())
            return fmemopen(held->second.data(), held->second.size(), "rb");
    }
    FILE *f = openFile((opts.hostDir + "/" + name).c_str(), mode);
    // A player's own levels are kept in the data folder's levels/; the host folder's come first.
    const std::string data = level ? hostfile::dataDir() : std::string();
    if (!f && errno == ENOENT && !data.empty())
        f = openFile((data + "/" + name).c_str(), mode);
    return f;
}

namespace {

std::string tvName(u32 tv) {
    switch (tv) {
    case VI_PAL:
        return "pal";
    case VI_MPAL:
        return "mpal";
    default:
        return "ntsc";
    }
}

} // namespace

KitPort &kitPort() {
    return hostRun();
}

namespace {

// A level file named on the command line, or false after one line saying why it is not one.
bool readLevelFile(const std::string &path, const LevelCommands &levels,
                   std::vector<uint8_t> &file) {
    std::string data, why;
    if (!hostfile::readRegular(path, 1 << 16, data, why)) {
        std::cerr << "quenora: cannot read '" << hostfile::printable(path) << "': " << why << "\n";
        return false;
    }
    if (!levels.read(path, std::vector<uint8_t>(data.begin(), data.end()), file, why)) {
        std::cerr << "quenora: " << why << "\n";
        return false;
    }
    return true;
}

// --level-code and --check-level: a level file in, a line out, no game.
int levelCommand(HostRun &r, const LevelCommands &levels) {
    const bool check = !r.opts.checkLevel.empty();
    const std::string &path = check ? r.opts.checkLevel : r.opts.levelCode;
    std::vector<uint8_t> file;
    if (!readLevelFile(path, levels, file))
        return 2;
    if (!check) {
        std::cout << levels.encode(file) << "\n";
        return 0;
    }
    // The solver plays the file as the game loads a player's level, drawing nothing.
    const std::string name = "levels/level" + std::to_string(kFirstPlayerLevel);
    r.heldLevels[name] = file;
    r.opts.headless = true;
    r.frontEnd = makeHeadlessFrontEnd(r.opts, false);
    kitStart();
    std::string line;
    const int rc = levels.check(kFirstPlayerLevel, line);
    std::cout << hostfile::printable(path) << ": " << line << "\n";
    return rc;
}

} // namespace

int HOST_Start(int argc, char **argv, FrontEndMaker window, const LevelCommands *levelsGiven) {
    HostRun &r = hostRun();
    // From the defaults: a second start (the page's, after a link it could not open) keeps
    // nothing of the first's.
    r.opts = HostOptions();
    std::string out, err;
    int rc = parseHostOptions(argc, argv, r.opts, out, err);
    if (rc == 0) {
        std::cout << out;
        return 0;
    }
    if (rc == 2) {
        std::cerr << err << "\n";
        return 2;
    }
    const bool levelOption =
        !r.opts.levelCode.empty() || !r.opts.checkLevel.empty() || !r.opts.playCode.empty();
    if (levelOption && !levelsGiven) {
        std::cerr << "quenora: this program has no level codes or verdicts\n";
        return 2;
    }
    if (!r.opts.levelCode.empty() || !r.opts.checkLevel.empty())
        return levelCommand(r, *levelsGiven);
    if (!r.opts.playCode.empty()) {
        std::vector<uint8_t> file;
        const LevelCommands &levels = *levelsGiven;
        if (!levels.decode(r.opts.playCode, file, err)) {
            std::cerr << "quenora: " << hostfile::printable(err) << "\n";
            return 2;
        }
        err = levels.problem(file);
        if (!err.empty()) {
            std::cerr << "quenora: the level code's file is not a level: " << err << "\n";
            return 2;
        }
        // Played as a player's own level: the same banner and rules as --level N with its file.
        r.opts.level = std::max(r.opts.level, kFirstPlayerLevel);
        r.heldLevels["levels/level" + std::to_string(r.opts.level)] = file;
    }
    if (!r.opts.input.empty()) {
        if (!r.script.load(r.opts.input, err)) {
            std::cerr << "quenora: " << err << "\n";
            return 2;
        }
        r.scripted = true;
    }
    // A card folder that cannot be used would only show when the player saves: say it now.
    if (!r.opts.cardDir.empty() && !hostfile::makeDirs(r.opts.cardDir)) {
        std::cerr << "quenora: cannot use '" << hostfile::printable(r.opts.cardDir)
                  << "' as the card folder (--card-dir): " << std::strerror(errno) << "\n";
        return 2;
    }
    kitRecordCalls(!r.opts.kitLog.empty());
    switchFeatures(r.opts);
    r.openOutputs();
    catchEndSignals(); // before the front end: SDL then leaves them to the run
    r.frontEnd = r.opts.headless ? makeHeadlessFrontEnd(r.opts, false) : window();
    // A front end that keeps the card's folder elsewhere (a browser's storage) loads it now,
    // before the game looks.
    r.frontEnd->useCardFolder(cardFolder(r.opts));
    kitStart();
    return -1;
}

void HOST_StartHeadlessForTest(int tv_mode) {
    HostRun &r = hostRun();
    r.opts = HostOptions();
    r.opts.headless = true;
    r.opts.tv = tv_mode;
    r.testMode = true;
    r.scripted = false;
    r.framesShown = 0;
    r.inputSampled = false;
    r.livePad = r.carriedPad = 0;
    r.liveWpad = r.carriedWpad = 0;
    r.windowClosed = false;
    r.framesSinceClose = 0;
    r.switched.reset();
    r.heldLevels.clear();
    r.watchAsked = r.watchRecorded = r.watching = r.startStillHeld = false;
    r.frontEnd = makeHeadlessFrontEnd(r.opts, true);
    r.frontEndOpen = false;
    kitStart();
}

void HOST_StartJudging(bool threads) {
    HostRun &r = hostRun();
    r.opts = HostOptions();
    r.opts.headless = true;
    r.noThreads = !threads;
    r.frontEnd = makeHeadlessFrontEnd(r.opts, false);
    kitStart();
}

void HOST_RecordCalls(bool on) {
    kitRecordCalls(on);
}

const std::vector<std::string> &HOST_RecordedCalls(void) {
    return hostRun().calls;
}

void HOST_ClearRecordedCalls(void) {
    hostRun().calls.clear();
}

void HOST_SetHostDir(const std::string &dir) {
    hostRun().opts.hostDir = dir;
}

void HOST_SetCard(int slot, const std::string &dir, unsigned sectorSize) {
    HostRun &r = hostRun();
    r.card(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB); // the default cards first
    r.setCard(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB, dir, sectorSize);
    kitCardChanged(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB);
}

void HOST_SetTestButtons(unsigned pad, unsigned wpad) {
    HostRun &r = hostRun();
    kitSetButtons((uint16_t)pad, wpad);
    r.inputSampled = true;
    r.recordedPad = (uint16_t)pad;
    r.recordedWpad = wpad;
}

void HOST_SetButtonSource(std::function<unsigned()> source) {
    hostRun().buttonSource = std::move(source);
}

void HOST_PlayAudio(int count, std::vector<int16_t> *played) {
    std::vector<int16_t> frames((size_t)count * 2);
    kitPlayAudio(frames.data(), count);
    if (played)
        played->insert(played->end(), frames.begin(), frames.end());
}

bool HOST_ShownPicture(int &width, int &height, std::vector<uint32_t> &pixels) {
    KitPicture *shown = kitShownPicture();
    if (!shown)
        return false;
    shown->settle();
    width = shown->width;
    height = shown->height;
    pixels = shown->pixels;
    return true;
}

void HOST_Exit(int status) {
    HostRun &r = hostRun();
    if (r.trace) {
        std::fclose(r.trace);
        r.trace = nullptr;
    }
    if (!r.opts.record.empty()) {
        // The buttons of a frame that was read but never shown (it left the program) belong
        // to the record too, so that its replay leaves the same way; so does a frame whose
        // route was being watched when the window was closed.
        if (r.inputSampled || r.watchRecorded)
            r.recorder.add(r.recordedPad,
                           r.recordedWpad | (r.watchRecorded ? kWatchAsked : 0) |
                               (r.windowClosed ? kWindowClosed : 0),
                           r.pointerX, r.pointerY, r.typed);
        std::string header = "# quenora input 1 tv=" + tvName(r.tvMode()) +
                             " level=" + std::to_string(r.opts.level) + "\n";
        std::ofstream f(r.opts.record, std::ios::binary);
        f << r.recorder.text(header);
        if (!f)
            std::cerr << "quenora: cannot write input record '"
                      << hostfile::printable(r.opts.record) << "'\n";
    }
    if (!r.opts.kitLog.empty()) {
        std::ofstream f(r.opts.kitLog, std::ios::binary);
        for (const auto &c : r.calls)
            f << c << "\n";
    }
    if (r.frontEnd)
        r.frontEnd->closeAudio();
    std::string error;
    if (!r.soundFile.finish(kitAudioRate(), error))
        std::cerr << "quenora: " << error << "\n";
    if (r.frontEnd && r.frontEndOpen) {
        r.frontEnd->close();
        r.frontEndOpen = false;
    }
    std::cout.flush();
    std::fflush(stdout);
    if (r.testMode)
        throw HostExit{status};
    if (r.frontEnd)
        r.frontEnd->ended(status);
    std::exit(status);
}
