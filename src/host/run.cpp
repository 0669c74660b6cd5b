// The host run: the kit's host. It holds the command line, the front end, the input script and
// its record, the frame trace, screenshots, the sound file, the memory cards and the end of the
// process, and answers the kit's questions (KitPort).
#include "run.h"

#include "cardstore.h"
#include "endsignals.h"
#include "headless.h"
#include "hostfile.h"
#include "inputscript.h"
#include "pngfile.h"
#include "services.h"
#include "testing.h"
#include "wavfile.h"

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

namespace {

class HostRun : public KitPort {
  public:
    HostOptions opts;
    std::unique_ptr<FrontEnd> frontEnd;
    bool frontEndOpen = false;
    bool testMode = false;
    bool scripted = false;
    InputScript script;
    InputRecorder recorder;
    FILE *trace = nullptr;
    WavFile soundFile; // --audio-out
    long framesShown = 0;
    int levelShown = -1; // HOST_ShowingLevel
    // Buttons of the frame being built, as the input record keeps them.
    bool inputSampled = false;
    uint16_t recordedPad = 0;
    uint32_t recordedWpad = 0;
    // The window's buttons of the frame being built, and those of a frame the game did not read,
    // which its next reading gets too: a key tapped between two of the game's readings (the
    // window keeps such a tap for one reading) is then seen once, at most a frame late, instead
    // of going with a frame nobody read.
    uint16_t livePad = 0, carriedPad = 0;
    uint32_t liveWpad = 0, carriedWpad = 0;
    // The mouse over the picture in the frame being built (-1 outside), its buttons, and what
    // was typed for it (the level editor's).
    int pointerX = -1, pointerY = -1;
    uint32_t pointerButtons = 0;
    std::string typed;
    std::string clipboard;                  // a run without a window's clipboard keeps its own
    std::string editedLevel;                // HOST_EditingLevel
    char editingPiece = 0;                  // HOST_EditingWith
    bool windowClosed = false;              // the player closed the window (or the script says so)
    int framesSinceClose = 0;               // frames shown since the window was closed
    std::function<unsigned()> buttonSource; // HOST_SetButtonSource
    std::mutex callsLock;                   // the audio interrupt records calls on its own thread
    std::vector<std::string> calls;
    void (*leave)(void) = nullptr;    // HOST_SetLeave
    void (*waitWork)(void) = nullptr; // HOST_SetWaitWork
    bool cardsChosen = false;
    bool colourMarks = false; // HOST_SetColourMarks, at first --colour-marks
    bool noThreads = false;   // HOST_StartJudging in a program without threads
    // Watching a level's route: the game's check for routes, the player's asking (kept in the
    // record on the frame the game saw it), and the route while it plays.
    bool (*hasRoute)(int) = nullptr;
    bool watchAsked = false;
    bool watchRecorded = false;
    bool watching = false;
    bool watchStopped = false;   // the player pressed START while it played
    bool startStillHeld = false; // ... and START presses nothing until it is let go
    InputScript route;
    long routeFrame = 0; // the route's frame whose buttons the frame being built holds
    std::unique_ptr<FolderCardStore> cards[2];
    // Level files the run holds in memory by name (a level code's), read before any folder's.
    std::map<std::string, std::vector<uint8_t>> heldLevels;

    // KitPort
    u32 tvMode() const override { return (u32)opts.tv; }
    void openVideo(int width, int height) override;
    void present(const KitPicture *shown) override;
    void frameShown(KitPicture *shown, bool gameRead) override;
    bool composeNextFrame() const override {
        return frontEnd ? frontEnd->composesFrame(framesShown + 1) : true;
    }
    void buttons(uint16_t &pad, uint32_t &wpad) override;
    void rumble(bool on) override {
        if (frontEndOpen)
            frontEnd->rumble(on);
    }
    bool openSoundDevice(int rate, void (*pull)(int16_t *, int), std::string &error) override {
        error.clear();
        return frontEnd && frontEnd->openAudio(rate, pull, error);
    }
    bool soundHeard() const override { return frontEnd && frontEnd->soundHeard(); }
    void soundPlayed(const int16_t *samples, size_t count) override {
        soundFile.add(samples, count);
    }
    KitCardStore *card(s32 slot) override;
    FILE *openHostFile(const char *name, const char *mode) override;
    FILE *openFile(const char *path, const char *mode) override;
    [[noreturn]] void exit(int status) override { HOST_Exit(status); }
    void recordCall(const char *name) override {
        std::lock_guard<std::mutex> guard(callsLock);
        calls.emplace_back(name);
    }

    void setCard(int slot, const std::string &dir, unsigned sectorSize);
    void openOutputs();
};

HostRun &run() {
    static HostRun r;
    return r;
}

// The card folder: --card-dir, else the data folder.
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
    // Asking to watch is no button: HOST_WatchAsked reads it from the script.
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
    return run();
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
    HostRun &r = run();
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
    SettingValues given; // the defaults, under what the command line gives for this run
    applyLayer(r.opts.forThisRun, given);
    r.colourMarks = given.colourMarks;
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
    HostRun &r = run();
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
    r.colourMarks = false;
    r.heldLevels.clear();
    r.watchAsked = r.watchRecorded = r.watching = r.startStillHeld = false;
    r.frontEnd = makeHeadlessFrontEnd(r.opts, true);
    r.frontEndOpen = false;
    kitStart();
}

void HOST_StartJudging(bool threads) {
    HostRun &r = run();
    r.opts = HostOptions();
    r.opts.headless = true;
    r.noThreads = !threads;
    r.frontEnd = makeHeadlessFrontEnd(r.opts, false);
    kitStart();
}

bool HOST_Editing(std::string &what) {
    what = run().opts.editWhat;
    return run().opts.edit;
}

bool HOST_SaveLevel(const std::vector<uint8_t> &file, const std::string &path, std::string &where,
                    int &number, std::string &error) {
    number = -1;
    where = path;
    const std::string dir = hostfile::dataDir();
    const bool inData = path.empty() || (!dir.empty() && path.rfind(dir + "/levels/", 0) == 0);
    if (inData && dir.empty()) {
        error = "there is no data folder (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    if (inData && !hostfile::makeDirs(dir + "/levels")) {
        error = "cannot make " + hostfile::printable(dir) + "/levels: " + std::strerror(errno);
        return false;
    }
    if (where.empty()) {
        // The next number neither folder has a level for.
        for (number = kFirstPlayerLevel;; number++) {
            const std::string name = "levels/level" + std::to_string(number);
            if (access((dir + "/" + name).c_str(), F_OK) != 0 &&
                access((run().opts.hostDir + "/" + name).c_str(), F_OK) != 0)
                break;
        }
        where = dir + "/levels/level" + std::to_string(number);
    }
    std::string why;
    if (!hostfile::replaceFile(where, file.data(), file.size(), why)) {
        error = "cannot write " + hostfile::printable(where) + ": " + why;
        return false;
    }
    // A front end that keeps the data folder elsewhere (a browser's storage) stores it now.
    if (run().frontEndOpen)
        run().frontEnd->cardStored();
    return true;
}

bool HOST_SaveNewLevel(const std::vector<uint8_t> &file, const std::string &path, bool &taken,
                       std::string &error) {
    taken = false;
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!hostfile::makeDirs(dir)) {
        error = "cannot make " + hostfile::printable(dir) + ": " + std::strerror(errno);
        return false;
    }
    if (!hostfile::writeNewFile(path, file.data(), file.size())) {
        taken = errno == EEXIST;
        error = "cannot write " + hostfile::printable(path) + ": " + std::strerror(errno);
        return false;
    }
    if (run().frontEndOpen)
        run().frontEnd->cardStored();
    return true;
}

void HOST_EditingLevel(const std::string &code) {
    run().editedLevel = code;
}

std::string HOST_EditedLevel(void) {
    return run().editedLevel;
}

void HOST_EditingWith(char letter) {
    run().editingPiece = letter;
}

char HOST_EditingPiece(void) {
    return run().editingPiece;
}

bool HOST_ThreadsAvailable(void) {
    const HostRun &r = run();
    return !r.noThreads && (!r.frontEnd || r.frontEnd->threadsAvailable());
}

bool HOST_JudgeElsewhere(int nr, const std::vector<uint8_t> &file) {
    HostRun &r = run();
    return r.frontEnd && r.frontEnd->judgeElsewhere(nr, file);
}

void HOST_StopJudgingElsewhere(void) {
    HostRun &r = run();
    if (r.frontEnd)
        r.frontEnd->stopJudgingElsewhere();
}

bool HOST_JudgedElsewhere(JudgedElsewhere &news) {
    HostRun &r = run();
    return r.frontEnd && r.frontEnd->judgedElsewhere(news);
}

bool HOST_Repeatable(void) {
    return run().opts.headless;
}

bool HOST_Pointer(int &x, int &y, unsigned &buttons) {
    const HostRun &r = run();
    x = r.pointerX;
    y = r.pointerY;
    buttons =
        (r.pointerButtons & kPointerLeft ? 1u : 0u) | (r.pointerButtons & kPointerRight ? 2u : 0u);
    return x >= 0;
}

std::string HOST_TakeTyped(void) {
    std::string typed;
    typed.swap(run().typed);
    return typed;
}

bool HOST_SetClipboard(const std::string &text) {
    HostRun &r = run();
    r.clipboard = text;
    return !r.frontEndOpen || r.frontEnd->setClipboard(text) != FrontEnd::Clip::Shown;
}

bool HOST_Clipboard(std::string &text) {
    HostRun &r = run();
    if (r.frontEndOpen) {
        const FrontEnd::Clip got = r.frontEnd->clipboard(text);
        if (got != FrontEnd::Clip::None)
            return got == FrontEnd::Clip::Done;
    }
    text = r.clipboard;
    return true;
}

void HOST_HoldLevel(int number, const std::vector<uint8_t> &file) {
    const std::string name = "levels/level" + std::to_string(number);
    if (file.empty())
        run().heldLevels.erase(name);
    else
        run().heldLevels[name] = file;
}

std::string HOST_DataFolder(void) {
    return hostfile::dataDir();
}

bool HOST_ReadFile(const std::string &path, size_t limit, std::vector<uint8_t> &data,
                   std::string &error, bool *missing) {
    std::string bytes;
    if (missing)
        *missing = false;
    if (!hostfile::readRegular(path, limit, bytes, error)) {
        if (missing)
            *missing = access(path.c_str(), F_OK) != 0 && errno == ENOENT;
        return false;
    }
    data.assign(bytes.begin(), bytes.end());
    return true;
}

int HOST_LevelShown(void) {
    return run().levelShown;
}

int HOST_FramesShown(void) {
    return (int)run().framesShown;
}

bool HOST_TraceWanted(void) {
    return run().trace != nullptr;
}

void HOST_TraceLine(const std::string &json) {
    FILE *f = run().trace;
    if (!f || run().watching)
        return;
    std::fputs(json.c_str(), f);
    std::fputc('\n', f);
}

void HOST_ShowingLevel(int level) {
    run().levelShown = level;
    if (run().frontEndOpen)
        run().frontEnd->showingLevel(level);
}

bool HOST_BadgeWanted(void) {
    return run().frontEndOpen && run().frontEnd->wantsBadge();
}

void HOST_ShowingBadge(const uint32_t *argb, int width, int height, int x, int y, int shownWidth,
                       int shownHeight) {
    if (run().frontEndOpen)
        run().frontEnd->showingBadge(argb, width, height, x, y, shownWidth, shownHeight);
}

void HOST_SoundVolumes(int *music, int *effects) {
    *music = *effects = 100;
    if (run().frontEndOpen)
        run().frontEnd->soundVolumes(*music, *effects);
}

void HOST_SetWaitWork(void (*work)(void)) {
    run().waitWork = work;
}

void HOST_SetLeave(void (*leave)(void)) {
    run().leave = leave;
}

bool HOST_ColourMarks(void) {
    return run().colourMarks;
}

void HOST_SetColourMarks(bool on) {
    run().colourMarks = on;
}

void HOST_SetRouteCheck(bool (*hasRoute)(int level)) {
    run().hasRoute = hasRoute;
}

bool HOST_HasRoute(int level) {
    return run().hasRoute && run().hasRoute(level);
}

void HOST_AskToWatch(void) {
    run().watchAsked = true;
}

bool HOST_WatchAsked(void) {
    HostRun &r = run();
    bool asked = r.watchAsked;
    r.watchAsked = false;
    // A script asks on the frame about to be built, which may be one the game reads no
    // controller in (a level's banner).
    if (r.scripted && !r.buttonSource) {
        uint16_t pad;
        uint32_t wpad;
        r.script.buttonsAt(r.framesShown + 1, pad, wpad);
        asked = asked || (wpad & kWatchAsked);
    }
    if (asked)
        r.watchRecorded = true;
    return asked;
}

bool HOST_BeginWatch(const std::string &route, long first) {
    HostRun &r = run();
    std::string error;
    if (!r.route.parse(route, error)) {
        std::printf("Cannot play the route: %s\n", error.c_str());
        return false;
    }
    r.routeFrame = first;
    r.watchStopped = false;
    r.watching = first <= r.route.totalFrames();
    return true;
}

bool HOST_Watching(void) {
    return run().watching;
}

void HOST_EndWatch(void) {
    run().watching = false;
}

int HOST_StartLevel(void) {
    return run().opts.level;
}

void HOST_RecordCalls(bool on) {
    kitRecordCalls(on);
}

const std::vector<std::string> &HOST_RecordedCalls(void) {
    return run().calls;
}

void HOST_ClearRecordedCalls(void) {
    run().calls.clear();
}

void HOST_SetHostDir(const std::string &dir) {
    run().opts.hostDir = dir;
}

void HOST_SetCard(int slot, const std::string &dir, unsigned sectorSize) {
    HostRun &r = run();
    r.card(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB); // the default cards first
    r.setCard(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB, dir, sectorSize);
    kitCardChanged(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB);
}

void HOST_SetTestButtons(unsigned pad, unsigned wpad) {
    HostRun &r = run();
    kitSetButtons((uint16_t)pad, wpad);
    r.inputSampled = true;
    r.recordedPad = (uint16_t)pad;
    r.recordedWpad = wpad;
}

void HOST_SetButtonSource(std::function<unsigned()> source) {
    run().buttonSource = std::move(source);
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
    HostRun &r = run();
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
