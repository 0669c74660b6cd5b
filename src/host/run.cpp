// The host run: command line, frame counting, trace, input record, screenshots and the end of
// the process.
#include "browser/web.h"
#include "host.h"
#include "hostfile.h"
#include "kit/kit_internal.h"

#include <png.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>

KitRun &kit() {
    static KitRun run;
    return run;
}

static void openOutputs(KitRun &k) {
    if (!k.opts.trace.empty()) {
        k.trace = std::fopen(k.opts.trace.c_str(), "w");
        if (!k.trace) {
            std::cerr << "quenora: cannot write trace file '" << hostfile::printable(k.opts.trace)
                      << "'\n";
            std::exit(2);
        }
    }
    // The input record and the kit call log are written at the end of the run: find out
    // now, not after a long session, that they cannot be.
    if (!k.opts.audioOut.empty()) {
        std::string error;
        if (!kitAudioOpenOutput(k.opts.audioOut, error)) {
            std::cerr << "quenora: " << error << "\n";
            std::exit(2);
        }
    }
    for (const std::string *path : {&k.opts.record, &k.opts.kitLog}) {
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

int HOST_Start(int argc, char **argv, WindowBackendMaker windowBackend) {
    KitRun &k = kit();
    std::string out, err;
    int rc = parseHostOptions(argc, argv, k.opts, out, err);
    if (rc == 0) {
        std::cout << out;
        return 0;
    }
    if (rc == 2) {
        std::cerr << err << "\n";
        return 2;
    }
    if (!k.opts.input.empty()) {
        if (!k.script.load(k.opts.input, err)) {
            std::cerr << "quenora: " << err << "\n";
            return 2;
        }
        k.scripted = true;
    }
    // A card folder that cannot be used would only show when the player saves: say it now.
    if (!k.opts.cardDir.empty() && !hostfile::makeDirs(k.opts.cardDir)) {
        std::cerr << "quenora: cannot use '" << hostfile::printable(k.opts.cardDir)
                  << "' as the card folder (--card-dir): " << std::strerror(errno) << "\n";
        return 2;
    }
#ifdef __EMSCRIPTEN__
    // In a browser the card's folder is kept in its storage: load it before the game looks.
    kitWebMountCard(k.opts.cardDir.empty() ? hostfile::dataDir() : k.opts.cardDir);
#endif
    k.tvMode = (u32)k.opts.tv;
    k.recordCalls = !k.opts.kitLog.empty();
    openOutputs(k);
    k.backend = k.opts.headless ? makeHeadlessBackend() : windowBackend();
    kitChoosePictures();
    return -1;
}

void HOST_StartHeadlessForTest(int tv_mode) {
    KitRun &k = kit();
    k.opts = HostOptions();
    k.opts.headless = true;
    k.opts.tv = tv_mode;
    k.tvMode = (u32)tv_mode;
    k.testMode = true;
    k.scripted = false;
    k.framesShown = 0;
    k.inputSampled = false;
    k.windowClosed = false;
    k.framesSinceClose = 0;
    if (!k.backend)
        k.backend = makeHeadlessBackend();
    kitChoosePictures();
}

int HOST_FramesShown(void) {
    return (int)kit().framesShown;
}

bool HOST_TraceWanted(void) {
    return kit().trace != nullptr;
}

void HOST_TraceLine(const std::string &json) {
    FILE *f = kit().trace;
    if (!f)
        return;
    std::fputs(json.c_str(), f);
    std::fputc('\n', f);
}

void kitRecordCall(const char *name) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    kit().calls.emplace_back(name);
}

void HOST_RecordCalls(bool on) {
    kit().recordCalls = on;
}
const std::vector<std::string> &HOST_RecordedCalls(void) {
    return kit().calls;
}
void HOST_ClearRecordedCalls(void) {
    kit().calls.clear();
}

int HOST_StartLevel(void) {
    return kit().opts.level;
}

void HOST_SetHostDir(const std::string &dir) {
    kit().opts.hostDir = dir;
}

static std::string tvName(u32 tv) {
    switch (tv) {
    case VI_PAL:
        return "pal";
    case VI_MPAL:
        return "mpal";
    default:
        return "ntsc";
    }
}

void HOST_Exit(int status) {
    KitRun &k = kit();
    if (k.trace) {
        std::fclose(k.trace);
        k.trace = nullptr;
    }
    if (!k.opts.record.empty()) {
        // The buttons of a frame that was read but never shown (it left the program) belong
        // to the record too, so that its replay leaves the same way.
        if (k.inputSampled)
            k.recorder.add(k.pad, k.recordedWpad);
        std::string header = "# quenora input 1 tv=" + tvName(k.tvMode) +
                             " level=" + std::to_string(k.opts.level) + "\n";
        std::ofstream f(k.opts.record, std::ios::binary);
        f << k.recorder.text(header);
        if (!f)
            std::cerr << "quenora: cannot write input record '"
                      << hostfile::printable(k.opts.record) << "'\n";
    }
    if (!k.opts.kitLog.empty()) {
        std::ofstream f(k.opts.kitLog, std::ios::binary);
        for (const auto &c : k.calls)
            f << c << "\n";
    }
    kitAudioClose();
    if (k.backend && k.backendOpen) {
        k.backend->close();
        k.backendOpen = false;
    }
    std::cout.flush();
    std::fflush(stdout);
    if (k.testMode)
        throw HostExit{status};
    std::exit(status);
}

void kitOpenBackend(int width, int height) {
    KitRun &k = kit();
    if (k.backendOpen || !k.backend)
        return;
    std::string error;
    if (!k.backend->open(k.opts, width, height, kitFramesPerSecond(), error)) {
        std::cerr << "quenora: " << error << "\n";
        HOST_Exit(1);
    }
    k.backendOpen = true;
}

// Samples the buttons of the frame being built, once per frame (kit_pad.cpp).
void kitSampleInput();

void kitChoosePictures() {
    KitRun &k = kit();
    // A window shows every frame, and a test may read the picture on screen at any time.
    bool wanted = !k.opts.headless || k.testMode || k.opts.pictures;
    for (const auto &s : k.opts.screenshots)
        wanted = wanted || s.first == k.framesShown + 1;
    kitComposing = wanted;
}

void kitFrameShown(HostPicture *shown) {
    KitRun &k = kit();
    // A frame in which the game read no controller still has buttons held: the record keeps
    // them, and the window's events are handled every frame.
    const bool gameRead = k.inputSampled;
    kitSampleInput();
    k.framesShown++;
    kitAudioFrame();
    if (!k.opts.record.empty())
        k.recorder.add(k.pad, k.recordedWpad);
    k.inputSampled = false;
    if (shown) {
        for (const auto &s : k.opts.screenshots) {
            if (s.first != k.framesShown)
                continue;
            kitSettle(*shown);
            std::string error;
            if (!kitWritePng(s.second, *shown, error))
                std::cerr << "quenora: " << error << "\n";
        }
    }
    kitChoosePictures();
    // The window was closed. The game leaves at its reading of the controllers, where it sees
    // the home button; in a frame where it read none (a level's banner), the kit leaves the
    // same way at once instead of keeping the player waiting.
    if (k.windowClosed && (!gameRead || ++k.framesSinceClose > 1))
        kitQuitLikeHome();
    bool scriptEnded = k.opts.headless && k.scripted && k.opts.frames < 0 &&
                       k.framesShown >= k.script.totalFrames();
    if ((k.opts.frames > 0 && k.framesShown >= k.opts.frames) || scriptEnded)
        HOST_Exit(0);
}

bool kitWritePng(const std::string &path, const HostPicture &pic, std::string &error) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write screenshot '" + hostfile::printable(path) + "'";
        return false;
    }
    std::vector<png_byte> row((size_t)pic.width * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "cannot write screenshot '" + hostfile::printable(path) + "'";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, pic.width, pic.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pic.height; y++) {
        const uint32_t *src = &pic.pixels[(size_t)y * pic.width];
        for (int x = 0; x < pic.width; x++) {
            row[x * 3 + 0] = (png_byte)(src[x] >> 16);
            row[x * 3 + 1] = (png_byte)(src[x] >> 8);
            row[x * 3 + 2] = (png_byte)src[x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        error = "cannot write screenshot '" + hostfile::printable(path) + "'";
        return false;
    }
    return true;
}

bool HOST_ShownPicture(int &width, int &height, std::vector<uint32_t> &pixels) {
    HostPicture *shown = kitFrameBuffer(kit().shownBuffer);
    if (!shown)
        return false;
    kitSettle(*shown);
    width = shown->width;
    height = shown->height;
    pixels = shown->pixels;
    return true;
}
