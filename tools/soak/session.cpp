#include "session.h"

#include "rng.h"

#include "audio/audio.h"
#include "game/blockcode.h"
#include "game/levelsource.h"
#include "game/main.h"
#include "game/menu.h"
#include "game/playrules.h"
#include "host/services.h"
#include "host/testing.h"
#include "res/font.h"
#include "wii/console.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#endif
#ifdef SOAK_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's sanitizer headers leave this one out; its runtime has the call all the same.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace fs = std::filesystem;

namespace soak {

namespace {

// Runs past the first few may hold no more heap than the most those held, and this.
constexpr size_t kHeapMargin = 64 * 1024;
constexpr int kWarmUpRuns = 3;

Session *current = nullptr;

// Heap in use, without what the allocator keeps for later: growth across runs is a leak.
size_t heapInUse() {
#ifdef SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

long peakRssKiB() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Draws every picture the game has once, before the heap is first measured: the kit makes a
// picture's texture the first time it is drawn, and some (a letter of a banner, a block) first
// show late in a soak.
void drawEveryPicture() {
    std::string glyphs;
    for (int c = 32; c < 128; c++)
        glyphs += (char)c;
    for (Font *font : {Board::getFont(), Board::getSmallFont(), redfont})
        font->print(0, 0, glyphs.c_str());
    for (int nr = 0; nr < blockcode::kTiles; nr++)
        boarda.paintBlock(0, 0, nr);
    Ball ball;
    for (int c = 0; c < blockcode::kColours; c++) {
        ball.setColor(c);
        ball.paint(true);
    }
    ball.makeExplode();
    while (!ball.paint(true)) {
    }
    ball.makeZip();
    for (int f = 0; f < playrules::kZipFrames; f++)
        ball.paint(true);
    stopEffects();
}

// The board as the game's frame trace names it, for a stopped run's line.
std::string describe(const Board &b) {
    int x, y;
    b.ball->getPosition(&x, &y);
    char text[512];
    std::snprintf(text, sizeof text,
                  "\"level\":%d,\"lives\":%d,\"destroyedBlocks\":%d,\"showLevelFinish\":%d,"
                  "\"pause\":%d,\"showMenu\":%d,\"ball_x\":%d,\"ball_y\":%d,\"ball_color\":%d,"
                  "\"y_dir\":%d,\"exploding\":%d",
                  b.level->getLevelNr(), b.lives, b.destroyedBlocks, b.showLevelFinish,
                  b.pause ? 1 : 0, b.showMenu, x, y, b.ball->getColor(), b.ball->getYDir(),
                  b.ball->isExplosion() ? 1 : 0);
    return text;
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

} // namespace

Session::Session(const Options &o, int job) : opts_(o), job_(job), player_(boarda) {}

Session::~Session() {
    if (current == this)
        current = nullptr;
}

bool Session::setUp() {
    if (opts_.workDir.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quenora-soak-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "quenora_soak: cannot make a folder like %s\n", pattern.c_str());
            return false;
        }
        hostDir_ = pattern;
        ownWorkDir_ = true;
    } else {
        hostDir_ = opts_.workDir + (opts_.jobs > 1 ? "/job" + std::to_string(job_) : "");
    }
    cardDir_ = opts_.cardDir.empty() ? hostDir_ + "/card" : opts_.cardDir;
    if (!opts_.cardDir.empty() && opts_.jobs > 1)
        cardDir_ += "/job" + std::to_string(job_);
    std::error_code ec;
    fs::create_directories(hostDir_ + "/levels", ec);
    fs::create_directories(cardDir_, ec);
    if (!fs::is_empty(cardDir_, ec)) {
        std::fprintf(stderr, "quenora_soak: the card folder %s is not empty; the soak empties it\n",
                     cardDir_.c_str());
        return false;
    }

    // The game's own lines go nowhere; the soak's go where the standard output went.
    std::fflush(stdout);
    const int keep = dup(1);
    FILE *kept = keep >= 0 ? fdopen(keep, "w") : nullptr;
    if (!kept || !std::freopen("/dev/null", "w", stdout))
        return false;
    report_ = kept;
    setvbuf(report_, nullptr, _IOLBF, 0);

    // The host run's start-up, then main_game's without its loop. A headless run stops after
    // --frames; the soak stops well before.
    std::vector<std::string> args = {
        "quenora_soak", "--headless", "--frames",   std::to_string(kMostFrames),
        "--host-dir",   hostDir_,     "--card-dir", cardDir_};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    if (HOST_Start((int)argv.size(), argv.data(), nullptr) >= 0)
        return false;
    game_setup();
    initializeAudio();
    Board::initialize();
    boarda.setLevel(&level_);
    boarda.setPad(0);
    redfont = new Font("resources/beastwars.png", 64, 48, rgb_color_t{255, 0, 0, 128}, 0);
    drawEveryPicture();
    HOST_SetButtonSource([this] { return player_.next(); });
    // After the kit's start-up, so that the kit is still there when it runs.
    current = this;
    std::atexit(onExit);
    return true;
}

// The game leaves through exit() (the title's "Exit", the loader buttons, the end of a
// headless run's frames): in a run, that is a failure, not the end of a soak.
void Session::onExit() {
    if (current && current->playing_) {
        current->fail("the game ended the process");
        current->removeWorkDir();
        std::fflush(nullptr);
        _exit(1);
    }
}

// The board as the game starts it on LEVEL: what a new board holds, its menu not made yet,
// the music on.
void Session::powerOn(int level) {
    Board::PlayState fresh;
    {
        Board board;
        Level start;
        board.startLevel(start, level,
                         {StartHow::Banner::kShown, StartHow::Held::kNone,
                          StartHow::Counters::kNewGame, nullptr, nullptr});
        board.savePlay(fresh);
    }
    boarda.restorePlay(fresh);
    delete boarda.mainmenu;
    boarda.mainmenu = nullptr;
    if (!Board::soundOn) {
        startAudio();
        Board::soundOn = -1;
    }
}

bool Session::heapGrew(std::string &what) {
    heapAtStart_.push_back(heapInUse());
    if (heapAtStart_.size() <= (size_t)kWarmUpRuns)
        return false;
    size_t most = 0;
    for (int i = 0; i < kWarmUpRuns; i++)
        most = heapAtStart_[(size_t)i] > most ? heapAtStart_[(size_t)i] : most;
    if (heapAtStart_.back() <= most + kHeapMargin)
        return false;
    what = "heap in use grew: " + std::to_string(heapAtStart_.back()) +
           " bytes before this run, at most " + std::to_string(most) + " before the first " +
           std::to_string(kWarmUpRuns);
    return true;
}

bool Session::playRun(int run, Totals &totals) {
    run_ = run;
    Rng rng(runSeed(opts_.seed, run));
    // The run's files: its own level, if any, and an empty card.
    std::error_code ec;
    fs::remove_all(hostDir_ + "/levels", ec);
    fs::create_directories(hostDir_ + "/levels", ec);
    for (const fs::directory_entry &e : fs::directory_iterator(cardDir_, ec))
        fs::remove_all(e.path(), ec);
    isFuzzed_ = rng.below(1000) < (int)(opts_.fuzzedShare * 1000);
    if (isFuzzed_) {
        fuzzed_ = fuzzLevel(rng);
        startLevel_ = fuzzed_.number;
        writeFile(hostDir_ + "/" + levelsource::levelFileName(startLevel_), fuzzed_.bytes);
    } else {
        startLevel_ = rng.below(builtinLevelCount());
    }
    player_.start(rng.next());
    checks_.startRun(startLevel_);
    powerOn(startLevel_);
    firstFrame_ = hostServices().framesShown() + 1;

    std::string what;
    if (heapGrew(what)) {
        // Some run before this one kept what it should have given back: no frame to replay.
        std::fprintf(report_, "soak: FAIL seed %llu run %d frame 0: %s\n",
                     (unsigned long long)opts_.seed, run, what.c_str());
        return false;
    }
    playing_ = true;
    const bool stops = run == opts_.stopRun;
    const int last = stops ? opts_.stopFrame : opts_.frames;
    selectPlayer(); // the title, as at power-on
    for (;;) {
        if (!checks_.afterFrame(boarda, what)) {
            fail(what);
            return false;
        }
        // The mixer would play them out; this run mixes nothing, so they end here, counted.
        stopEffects();
        if (hostServices().framesShown() - firstFrame_ + 1 >= last)
            break;
        game_loop();
    }
    if (stops) {
        const std::string replay = writeReplay("stopped here");
        std::fprintf(report_, "soak: seed %llu run %d stopped at frame %d: {%s}\n",
                     (unsigned long long)opts_.seed, run,
                     hostServices().framesShown() - firstFrame_ + 1, describe(boarda).c_str());
        std::fprintf(report_, "soak: replay: %s\n", replay.c_str());
    }
    playing_ = false;
    const int frames = hostServices().framesShown() - firstFrame_ + 1;
    totals.runs++;
    totals.frames += frames;
    if (!opts_.quiet)
        std::fprintf(report_, "run %d: level %d%s, %d frames; level %d and %d lives at the end\n",
                     run, startLevel_, isFuzzed_ ? (" (" + fuzzed_.what + ")").c_str() : "", frames,
                     boarda.level->getLevelNr(), boarda.lives);
    return true;
}

std::string Session::writeReplay(const std::string &what) {
    const int frame = hostServices().framesShown() - firstFrame_ + 1;
    const std::string dir =
        opts_.failDir + "/soak-s" + std::to_string(opts_.seed) + "-r" + std::to_string(run_);
    std::error_code ec;
    fs::create_directories(dir + "/levels", ec);
    if (isFuzzed_)
        writeFile(dir + "/" + levelsource::levelFileName(startLevel_), fuzzed_.bytes);
    const std::string command = opts_.game + " --headless --input " + dir + "/input.txt --level " +
                                std::to_string(startLevel_) + " --host-dir " + dir +
                                " --card-dir \"$(mktemp -d)\" --trace trace.json";
    const std::string header = "# quenora_soak seed " + std::to_string(opts_.seed) + " run " +
                               std::to_string(run_) + ", frame " + std::to_string(frame) + ": " +
                               what + "\n# level " + std::to_string(startLevel_) +
                               (isFuzzed_ ? " (" + fuzzed_.what + ")" : "") +
                               "\n# replay: " + command + "\n";
    // The buttons from power-on: the title's frames, then play, up to this frame.
    std::ofstream(dir + "/input.txt") << player_.record().text(header);
    return command;
}

void Session::fail(const std::string &what) {
    playing_ = false;
    const int frame = hostServices().framesShown() - firstFrame_ + 1;
    std::fprintf(report_, "soak: FAIL seed %llu run %d frame %d: %s\n",
                 (unsigned long long)opts_.seed, run_, frame, what.c_str());
    const std::string replay = writeReplay(what);
    std::fprintf(report_, "soak: replay: %s\n", replay.c_str());
}

bool Session::play(Totals &totals) {
    bool ok = setUp();
    for (int run = 0; run < opts_.runs && ok; run++) {
        if (opts_.onlyRun >= 0 ? run != opts_.onlyRun : run % opts_.jobs != job_)
            continue;
        ok = playRun(run, totals);
    }
    totals.failures += ok ? 0 : 1;
    totals.seen = checks_.seen();
    totals.peakRssKiB = peakRssKiB();
    removeWorkDir();
    return ok;
}

void Session::removeWorkDir() {
    std::error_code ec;
    if (ownWorkDir_)
        fs::remove_all(hostDir_, ec);
}

} // namespace soak
