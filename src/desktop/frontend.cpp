// Desktop backend: an SDL2 window showing the console picture scaled with its aspect kept
// (sharp, integer or smooth), the keyboard and any game controller as port 0 through the
// bindings of the settings file, and a steady 60 (PAL: 50) frames a second whatever the
// monitor's refresh. The window's own keys toggle fullscreen, cycle the scaling, take
// screenshots and set the volume; the settings the player changes are written back at the end.
#include "browser/web.h"
#include "host/hostfile.h"
#include "keyinput.h"
#include "kit/kit_internal.h"
#include "logtap.h"
#include "overlay.h"
#include "settings.h"
#include "windowicon.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

const int stickDeadZone = 12000;
// Sample frames the sound device asks for at a time: 21 ms at 48 kHz, which keeps the delay
// from an event to its sound short.
const int audioDeviceFrames = 1024;
// The smallest window: half the console picture.
const int minWindowWidth = 320, minWindowHeight = 240;
// Volume keys step by this much.
const int volumeStep = 10;

const char *noDisplay =
    "no display found: run with --headless, or under xvfb-run for a virtual display";

bool isKeyName(const std::string &name) {
    return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

class SdlBackend : public Backend {
  public:
    bool open(const HostOptions &opts, int width, int height, int fps,
              std::string &error) override {
#ifndef __EMSCRIPTEN__
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
            !std::getenv("SDL_VIDEODRIVER")) {
            error = noDisplay;
            return false;
        }
#endif
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
            error = std::string("no display found (") + SDL_GetError() +
                    "): run with --headless, or under xvfb-run for a virtual display";
            return false;
        }
        // Without a display SDL falls back to drivers that show nothing; say so instead.
        const char *driver = SDL_GetCurrentVideoDriver();
        std::string name = driver ? driver : "";
        if (!std::getenv("SDL_VIDEODRIVER") && name != "emscripten" &&
            (name == "offscreen" || name == "dummy" || name == "evdev" || name.empty())) {
            error = noDisplay;
            SDL_Quit();
            return false;
        }
        // Every line printed from here on also reaches the window (see present); no other
        // thread runs yet.
        kitLogTapStart();
        loadSettings(opts);
        if (!openWindow(opts, width, height, error))
            return false;
        this->fps = fps;
        framePeriod = SDL_GetPerformanceFrequency() / (Uint64)fps;
        nextFrame = SDL_GetPerformanceCounter() + framePeriod;
        return true;
    }

    bool openAudio(int rate, void (*pull)(int16_t *, int), std::string &error) override {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error =
                std::string("no sound device (") + SDL_GetError() + "): the game plays silently";
            return false;
        }
        audioPull = pull;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = audioDeviceFrames;
        want.callback = audioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts for a device that wants another format.
        audioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audioDevice == 0) {
            error =
                std::string("no sound device (") + SDL_GetError() + "): the game plays silently";
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(audioDevice, 0);
        return true;
    }

    void closeAudio() override {
        if (audioDevice == 0)
            return;
        SDL_CloseAudioDevice(audioDevice); // waits for the callback to return
        audioDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void present(const HostPicture &pic) override {
        pumpEvents();
#ifdef __EMSCRIPTEN__
        // The canvas follows the page's window at whole multiples of the picture.
        int whole = kitWebWholeMultiple(pic.width, pic.height), w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w != pic.width * whole || h != pic.height * whole)
            SDL_SetWindowSize(window, pic.width * whole, pic.height * whole);
#endif
        shown = &pic;
        takeLogLines();
        render();
    }

#ifdef __EMSCRIPTEN__
    // In a browser the page draws on its animation frames: wait for them until the frame's
    // time has come, whatever the display's rate, and never run two frames without letting
    // the browser draw. A hidden page gets no animation frames and so stands still.
    void waitVsync() override {
        const double period = 1000.0 / fps, slack = period / 4;
        double now = kitWebNow();
        if (now > webNextFrame + 100)
            webNextFrame = now; // far behind (the page was hidden): start afresh
        if (now < webNextFrame - slack || ++framesUnyielded >= 2) {
            do
                kitWebNextAnimationFrame();
            while (kitWebNow() < webNextFrame - slack);
            framesUnyielded = 0;
        }
        webNextFrame += period;
    }
#else
    void waitVsync() override {
        holdWhileInBackground();
        // Paced on the clock, not on the monitor, so the game keeps its own frame rate. Sleep
        // to near the frame's time and spin only the last fraction of a millisecond, which the
        // sleep may overshoot.
        const Uint64 freq = SDL_GetPerformanceFrequency();
        const Uint64 spin = freq / 4000; // 0.25 ms
        Uint64 now = SDL_GetPerformanceCounter();
        if (now >= nextFrame) {
            // Late by more than a frame: start counting afresh instead of racing to catch up.
            nextFrame = now + framePeriod;
            return;
        }
        while (now + spin < nextFrame) {
            std::this_thread::sleep_for(
                std::chrono::microseconds((nextFrame - spin - now) * 1000000 / freq));
            now = SDL_GetPerformanceCounter();
        }
        while (SDL_GetPerformanceCounter() < nextFrame) {
        }
        nextFrame += framePeriod;
    }
#endif

    void poll(uint16_t &pad, uint32_t &wpad) override {
        pumpEvents();
        input.read(pad, wpad);
        if (controller) {
            int ax = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
            int ay = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
            if (ax < -stickDeadZone)
                pad |= PAD_BUTTON_LEFT;
            if (ax > stickDeadZone)
                pad |= PAD_BUTTON_RIGHT;
            if (ay > stickDeadZone)
                pad |= PAD_BUTTON_DOWN;
            if (ay < -stickDeadZone)
                pad |= PAD_BUTTON_UP;
        }
    }

    bool quitRequested() const override {
        return closeRequested;
    }

    void rumble(bool on) override {
        if (controller)
            SDL_GameControllerRumble(controller, on ? 0xC000 : 0, on ? 0xC000 : 0, on ? 5000 : 0);
    }

    void close() override {
        closeAudio();
        saveSettings();
        if (controller)
            SDL_GameControllerClose(controller);
        if (upscaled)
            SDL_DestroyTexture(upscaled);
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        controller = nullptr;
        upscaled = nullptr;
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        shown = nullptr;
        SDL_Quit();
    }

  private:
    // ------------------------------------------------------------ settings

    void loadSettings(const HostOptions &opts) {
        settingsPath = opts.settings.empty() ? defaultSettingsPath() : opts.settings;
        std::vector<std::string> problems;
        if (!settingsPath.empty())
            settingsFile.load(settingsPath, isKeyName, settings, problems);
        for (const std::string &p : problems) {
            std::fprintf(stderr, "quenora: %s\n", p.c_str());
            settingsProblems.push_back(p);
        }
        input.bind(settings);
        // The command line overrides the file for this run only.
        scaling = settings.scaling;
        if (!opts.scaling.empty())
            scalingFromName(opts.scaling, scaling);
        volume = opts.volume >= 0 ? opts.volume : settings.volume;
        muted = opts.mute >= 0 ? opts.mute == 1 : settings.mute;
        focusPause = opts.focusPause && settings.focusPause;
#ifdef __EMSCRIPTEN__
        focusPause = false; // a hidden page gets no animation frames and stands still anyway
#endif
        setGain();
    }

    // Marks a setting the player changed, to be written back at the end.
    void changed(const char *name) {
        for (const std::string &c : changedSettings)
            if (c == name)
                return;
        changedSettings.push_back(name);
    }

    void saveSettings() {
        if (!window || settingsPath.empty())
            return;
        // The window comes back where and as large as it was.
        if (windowedW != createdW || windowedH != createdH) {
            settings.windowWidth = windowedW;
            settings.windowHeight = windowedH;
            changed("window");
        }
        if (placeKnown && (!settings.windowPlaced || windowedX != settings.windowX ||
                           windowedY != settings.windowY)) {
            settings.windowPlaced = true;
            settings.windowX = windowedX;
            settings.windowY = windowedY;
            changed("window-position");
        }
        std::string error;
        if (!settingsFile.save(settingsPath, settings, changedSettings, error))
            std::fprintf(stderr, "quenora: %s\n", error.c_str());
    }

    // ------------------------------------------------------------ window

    bool openWindow(const HostOptions &opts, int width, int height, std::string &error) {
        int w = width, h = height;
        SDL_DisplayMode dm;
        if (opts.scale > 0) {
            w = width * opts.scale;
            h = height * opts.scale;
        } else if (settings.windowWidth > 0) {
            w = settings.windowWidth;
            h = settings.windowHeight;
        } else if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
            // The largest whole multiple that leaves a tenth of the desktop free.
            int scale = 1;
            while ((scale + 1) * width <= dm.w * 9 / 10 && (scale + 1) * height <= dm.h * 9 / 10)
                scale++;
            w = width * scale;
            h = height * scale;
        }
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        if (settings.windowPlaced && onSomeDisplay(settings.windowX, settings.windowY, w, h)) {
            x = settings.windowX;
            y = settings.windowY;
        }
        bool full = opts.fullscreen >= 0 ? opts.fullscreen == 1 : settings.fullscreen;
        // Made hidden and shown once its least size is set, so that the window manager has
        // that size from the start.
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN |
                       (full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window = SDL_CreateWindow("Quenora", x, y, w, h, flags);
        if (!window) {
            error = std::string("cannot open a window (") + SDL_GetError() +
                    "): run with --headless, or under xvfb-run for a virtual display";
            SDL_Quit();
            return false;
        }
        createdW = windowedW = w;
        createdH = windowedH = h;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
            SDL_DestroyWindow(window);
            window = nullptr;
            SDL_Quit();
            return false;
        }
        // After the renderer, which may make the window anew for its drawing.
        SDL_SetWindowMinimumSize(window, minWindowWidth, minWindowHeight);
        // The application icon in the title bar and the task switcher; SDL copies the pixels.
        int iconWidth = 0, iconHeight = 0;
        std::vector<uint32_t> iconPixels;
        if (kitWindowIcon(iconWidth, iconHeight, iconPixels)) {
            if (SDL_Surface *icon =
                    SDL_CreateRGBSurfaceWithFormatFrom(iconPixels.data(), iconWidth, iconHeight, 32,
                                                       iconWidth * 4, SDL_PIXELFORMAT_ARGB8888)) {
                SDL_SetWindowIcon(window, icon);
                SDL_FreeSurface(icon);
            }
        }
        SDL_ShowWindow(window);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
        if (!texture) {
            error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
            return false;
        }
        return true;
    }

    static bool onSomeDisplay(int x, int y, int w, int h) {
        SDL_Rect win{x, y, w, h};
        for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
            SDL_Rect b, cut;
            // Enough of the window on the display to take hold of its title bar.
            if (SDL_GetDisplayBounds(i, &b) == 0 && SDL_IntersectRect(&win, &b, &cut) &&
                cut.w >= 64 && cut.h >= 32)
                return true;
        }
        return false;
    }

    bool fullscreen() const {
        return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }

    // Remembers the window's place and size while it is a window, not while it fills the
    // screen.
    void noteWindowed() {
        if (fullscreen() ||
            (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
            return;
        SDL_GetWindowSize(window, &windowedW, &windowedH);
        // A window made smaller than the least it asks for (a window manager may allow it)
        // comes back at that least.
        windowedW = std::max(windowedW, minWindowWidth);
        windowedH = std::max(windowedH, minWindowHeight);
        SDL_GetWindowPosition(window, &windowedX, &windowedY);
        // The position read is the picture's; a window is placed by its frame, title bar
        // and all, so the frame's corner is kept, or each run would move down by a title bar.
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
            windowedX -= left;
            windowedY -= top;
        }
        placeKnown = true;
    }

    // ------------------------------------------------------------ picture

    // The lines printed since the last frame go to the overlay. Those of the start-up, up to
    // the first frame the game shows (the console's start-up messages, an optional music file
    // not found), stay on the terminal; the settings file's problems are the player's to see,
    // and show with the first frame.
    void takeLogLines() {
        const uint64_t now = SDL_GetTicks64();
        std::vector<std::string> lines = kitLogTapTake();
        if (kit().framesShown == 0)
            return;
        if (!settingsProblems.empty()) {
            lines.insert(lines.begin(), settingsProblems.begin(), settingsProblems.end());
            settingsProblems.clear();
        }
        for (const std::string &line : lines)
            overlay.add(line, now);
    }

    // Draws the last picture into the window in the chosen scaling.
    void render() {
        if (!shown)
            return;
        const HostPicture &pic = *shown;
        const uint64_t now = SDL_GetTicks64();
        if (overlay.visible(now)) {
            // The lines go on a copy: the game's picture stays as the console drew it.
            withOverlay = pic.pixels;
            overlay.draw(withOverlay.data(), pic.width, pic.height, now);
            SDL_UpdateTexture(texture, nullptr, withOverlay.data(), pic.width * 4);
        } else {
            SDL_UpdateTexture(texture, nullptr, pic.pixels.data(), pic.width * 4);
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        // The largest rectangle of the picture's aspect that fits, centred.
        double fit = std::min((double)outW / pic.width, (double)outH / pic.height);
        int whole = (int)fit;
        SDL_Rect dst = centred(outW, outH, (int)(pic.width * fit), (int)(pic.height * fit));
        Scaling mode = scaling;
        if (whole < 1)
            mode = Scaling::Smooth; // smaller than the picture: no whole multiple to keep
        if (mode == Scaling::Integer)
            dst = centred(outW, outH, pic.width * whole, pic.height * whole);
        if (mode == Scaling::Sharp && (dst.w == pic.width * whole || !targetsWork()))
            mode = Scaling::Integer; // an exact multiple, or no way to scale twice
        if (mode == Scaling::Sharp) {
            // Whole pixels first, then a light smoothing over the last fraction only.
            if (!upscaled || upscaledFactor != whole) {
                if (upscaled)
                    SDL_DestroyTexture(upscaled);
                upscaled =
                    SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      pic.width * whole, pic.height * whole);
                upscaledFactor = whole;
            }
            if (upscaled) {
                SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
                SDL_SetTextureScaleMode(upscaled, SDL_ScaleModeLinear);
                SDL_SetRenderTarget(renderer, upscaled);
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
                SDL_SetRenderTarget(renderer, nullptr);
                SDL_RenderCopy(renderer, upscaled, nullptr, &dst);
                SDL_RenderPresent(renderer);
                return;
            }
            mode = Scaling::Smooth;
        }
        SDL_SetTextureScaleMode(texture, mode == Scaling::Smooth ? SDL_ScaleModeLinear
                                                                 : SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
        SDL_RenderPresent(renderer);
    }

    static SDL_Rect centred(int outW, int outH, int w, int h) {
        return SDL_Rect{(outW - w) / 2, (outH - h) / 2, w, h};
    }

    bool targetsWork() const {
        return SDL_RenderTargetSupported(renderer) == SDL_TRUE;
    }

    void screenshot() {
        if (!shown)
            return;
        std::string dir = defaultScreenshotDir();
        if (!hostfile::makeDirs(dir)) {
            std::printf("Cannot save a screenshot in \"%s\": %s\n",
                        hostfile::printable(dir).c_str(), std::strerror(errno));
            return;
        }
        char stamp[32];
        std::time_t t = std::time(nullptr);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", std::localtime(&t));
        std::string path = dir + "/quenora_" + stamp + ".png";
        struct stat st;
        for (int n = 2; stat(path.c_str(), &st) == 0; n++)
            path = dir + "/quenora_" + stamp + "_" + std::to_string(n) + ".png";
        HostPicture copy = *shown;
        kitSettle(copy);
        std::string error;
        if (kitWritePng(path, copy, error))
            std::printf("Screenshot saved: %s\n", hostfile::printable(path).c_str());
        else
            std::printf("Cannot save a screenshot: %s\n", error.c_str());
    }

    // ------------------------------------------------------------ sound

    // The device's own thread asks for sound here: the kit's DMA fills it, at the volume set.
    static void audioCallback(void *self, Uint8 *stream, int len) {
        SdlBackend *b = (SdlBackend *)self;
        int16_t *samples = (int16_t *)stream;
        b->audioPull(samples, len / 4);
        int gain = b->gain.load(std::memory_order_relaxed);
        if (gain == 65536)
            return;
        for (int i = 0; i < len / 2; i++)
            samples[i] = (int16_t)((samples[i] * gain) >> 16);
    }

    // Loudness follows the square of the volume, so that its steps sound even.
    void setGain() {
        int g = muted ? 0 : volume * volume * 65536 / 10000;
        gain.store(g, std::memory_order_relaxed);
    }

    void changeVolume(int delta) {
        volume = std::max(0, std::min(100, volume + delta));
        muted = false;
        settings.volume = volume;
        settings.mute = false;
        changed("volume");
        changed("mute");
        setGain();
        std::printf("Volume %d%%\n", volume);
    }

    // ------------------------------------------------------------ events

    void act(Action a) {
        switch (a) {
        case Action::Fullscreen:
            noteWindowed();
            SDL_SetWindowFullscreen(window, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            settings.fullscreen = fullscreen();
            changed("fullscreen");
            break;
        case Action::Scaling:
            scaling = (Scaling)(((int)scaling + 1) % 3);
            settings.scaling = scaling;
            changed("scaling");
            std::printf("Scaling: %s\n", scalingName(scaling));
            render();
            break;
        case Action::Screenshot:
            screenshot();
            break;
        case Action::VolumeDown:
            changeVolume(-volumeStep);
            break;
        case Action::VolumeUp:
            changeVolume(volumeStep);
            break;
        case Action::Mute:
            muted = !muted;
            settings.mute = muted;
            changed("mute");
            setGain();
            std::printf(muted ? "Sound muted\n" : "Sound on\n");
            break;
        default:
            break;
        }
    }

    void openFirstController() {
        for (int i = 0; i < SDL_NumJoysticks() && !controller; i++)
            if (SDL_IsGameController(i))
                controller = SDL_GameControllerOpen(i);
    }

    void handle(const SDL_Event &e) {
        switch (e.type) {
        case SDL_QUIT:
            closeRequested = true;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!controller)
                openFirstController();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller && e.cdevice.which == SDL_JoystickInstanceID(
                                                     SDL_GameControllerGetJoystick(controller))) {
                SDL_GameControllerClose(controller);
                controller = nullptr;
                openFirstController();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (controller && e.cbutton.which == SDL_JoystickInstanceID(
                                                     SDL_GameControllerGetJoystick(controller))) {
                const char *name = SDL_GameControllerGetStringForButton(
                    (SDL_GameControllerButton)e.cbutton.button);
                if (name && e.type == SDL_CONTROLLERBUTTONDOWN)
                    input.buttonDown(name);
                else if (name)
                    input.buttonUp(name);
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat)
                input.keyDown(SDL_GetKeyName(e.key.keysym.sym), (e.key.keysym.mod & KMOD_ALT) != 0);
            break;
        case SDL_KEYUP:
            input.keyUp(SDL_GetKeyName(e.key.keysym.sym));
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focused = false;
                input.releaseAll();
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                focused = true;
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                minimized = true;
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN:
                minimized = false;
                break;
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                noteWindowed();
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                render();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }

    void pumpEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            handle(e);
        for (Action a : input.takeWindowActions())
            act(a);
    }

    // While the window is in the background or minimised the game stands still: the frame
    // loop waits here for events, and the sound device is paused.
    void holdWhileInBackground() {
        if (!focusPause || (focused && !minimized) || closeRequested)
            return;
        if (audioDevice)
            SDL_PauseAudioDevice(audioDevice, 1);
        while ((!focused || minimized) && !closeRequested) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 500))
                handle(e);
            for (Action a : input.takeWindowActions())
                act(a);
        }
        if (audioDevice)
            SDL_PauseAudioDevice(audioDevice, 0);
        nextFrame = SDL_GetPerformanceCounter() + framePeriod;
    }

    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    SDL_Texture *upscaled = nullptr; // the picture at a whole multiple (sharp scaling)
    int upscaledFactor = 0;
    SDL_GameController *controller = nullptr;
    const HostPicture *shown = nullptr; // the picture last presented
    LogOverlay overlay;
    std::vector<uint32_t> withOverlay; // the picture with the overlay drawn on
    std::vector<std::string> settingsProblems;
    bool closeRequested = false;
    bool focused = true;
    bool minimized = false;
    SDL_AudioDeviceID audioDevice = 0;
    void (*audioPull)(int16_t *, int) = nullptr;
    std::atomic<int> gain{65536}; // 16.16 fixed point
    int fps = 60;
    Uint64 framePeriod = 1;
    Uint64 nextFrame = 0;
#ifdef __EMSCRIPTEN__
    double webNextFrame = 0; // the browser's clock, in milliseconds
    int framesUnyielded = 0;
#endif

    std::string settingsPath;
    SettingsFile settingsFile;
    Settings settings; // as the file has them, plus what the player changed
    std::vector<std::string> changedSettings;
    KeyInput input;
    Scaling scaling = Scaling::Sharp;
    int volume = 100;
    bool muted = false;
    bool focusPause = true;
    int createdW = 0, createdH = 0;
    int windowedW = 0, windowedH = 0, windowedX = 0, windowedY = 0;
    bool placeKnown = false;
};

} // namespace

std::unique_ptr<Backend> makeSdlBackend() {
    return std::make_unique<SdlBackend>();
}
