// The host run's start, its answers to the kit (KitPort) and its end: the command line and the
// level commands, the frame's buttons and its end, the cards, and the outputs written as the
// process leaves. The run's jobs are units of their own (hostrun.h); this file joins them.
#include "run.h"

#include "endsignals.h"
#include "headless.h"
#include "hostfile.h"
#include "hostrun.h"
#include "testing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <utility>

HostRun &hostRun() {
    static HostRun r;
    return r;
}

std::string cardFolder(const HostOptions &opts) {
    return opts.cardDir.empty() ? hostfile::dataDir() : opts.cardDir;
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
    input.poll(live(), pad, wpad);
    if (route.watching()) {
        // The route's buttons, not the player's: START stops it, closing the window still
        // leaves. Nothing of it goes into the record.
        route.play(pad, wpad, input.closing(live(), wpad));
        return;
    }
    route.holdBackStart(pad);
    input.sample(live(), framesShown + 1, pad, wpad);
}

void HostRun::frameShown(KitPicture *shown, bool gameRead) {
    const bool routeShown = route.watching();
    if (routeShown)
        route.frameShown(); // a frame of the route: shown, but the run's frames do not count it
    else
        framesShown++;
    input.frameEnds(gameRead, !routeShown, !opts.record.empty(),
                    !routeShown && route.takeRecorded() ? kWatchAsked : 0);
    if (shown && !routeShown)
        outputs.shoot(opts, framesShown, *shown);
    // The window was closed. The game leaves at its reading of the controllers, where it sees
    // the home button; in a frame where it read none (a level's banner), the console layer
    // leaves the same way at once instead of keeping the player waiting.
    if (input.leaveNow(gameRead)) {
        if (leave)
            leave();
        HOST_Exit(0);
    }
    if (routeShown)
        return;
    bool scriptEnded = frontEnd && frontEnd->scriptEndsRun() && input.scripted() &&
                       opts.frames < 0 && framesShown >= input.scriptFrames();
    if ((opts.frames > 0 && framesShown >= opts.frames) || scriptEnded)
        HOST_Exit(0);
}

KitCardStore *HostRun::card(s32 slot) {
    return files.card(slot, [this] { return cardFolder(opts); });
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
    r.files.hold(levels.fileName(levels.firstPlayerLevel), file);
    r.opts.headless = true;
    r.frontEnd = makeHeadlessFrontEnd(r.opts, false);
    kitStart();
    std::string line;
    const int rc = levels.check(levels.firstPlayerLevel, line);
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
        r.opts.level = std::max(r.opts.level, levels.firstPlayerLevel);
        r.files.hold(levels.fileName(r.opts.level), file);
    }
    if (!r.opts.input.empty()) {
        if (!r.input.loadScript(r.opts.input, err)) {
            std::cerr << "quenora: " << err << "\n";
            return 2;
        }
    }
    // A card folder that cannot be used would only show when the player saves: say it now.
    if (!r.opts.cardDir.empty() && !hostfile::makeDirs(r.opts.cardDir)) {
        std::cerr << "quenora: cannot use '" << hostfile::printable(r.opts.cardDir)
                  << "' as the card folder (--card-dir): " << std::strerror(errno) << "\n";
        return 2;
    }
    kitRecordCalls(!r.opts.kitLog.empty());
    switchFeatures(r.opts);
    r.outputs.open(r.opts);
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
    r.input.restart();
    r.framesShown = 0;
    switchFeatures(r.opts);
    r.files.restart();
    r.route.restart();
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
    return hostRun().outputs.calls();
}

void HOST_ClearRecordedCalls(void) {
    hostRun().outputs.clearCalls();
}

void HOST_SetHostDir(const std::string &dir) {
    hostRun().opts.hostDir = dir;
}

void HOST_SetCard(int slot, const std::string &dir, unsigned sectorSize) {
    HostRun &r = hostRun();
    r.card(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB); // the default cards first
    r.files.setCard(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB, dir, sectorSize);
    kitCardChanged(slot == CARD_SLOTA ? CARD_SLOTA : CARD_SLOTB);
}

void HOST_SetTestButtons(unsigned pad, unsigned wpad) {
    HostRun &r = hostRun();
    kitSetButtons((uint16_t)pad, wpad);
    r.input.setTestButtons((uint16_t)pad, wpad);
}

void HOST_SetButtonSource(std::function<unsigned()> source) {
    hostRun().input.setButtonSource(std::move(source));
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
    r.outputs.closeTrace();
    if (!r.opts.record.empty()) {
        std::string header = "# quenora input 1 tv=" + tvName(r.tvMode()) +
                             " level=" + std::to_string(r.opts.level) + "\n";
        std::ofstream f(r.opts.record, std::ios::binary);
        f << r.input.recordText(header, r.route.recorded());
        if (!f)
            std::cerr << "quenora: cannot write input record '"
                      << hostfile::printable(r.opts.record) << "'\n";
    }
    if (!r.opts.kitLog.empty())
        r.outputs.writeKitLog(r.opts.kitLog);
    if (r.frontEnd)
        r.frontEnd->closeAudio();
    std::string error;
    if (!r.outputs.finishSound(error))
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
