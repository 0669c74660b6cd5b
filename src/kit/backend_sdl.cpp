// Desktop backend: an SDL2 window showing the console picture scaled with its aspect kept,
// the keyboard and any game controller as port 0, and a steady 60 (PAL: 50) frames a second
// whatever the monitor's refresh.
#include "kit_internal.h"
#include "windowicon.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace {

// Several keys may share one bit: poll ORs the matches together, so Enter and Space held at once
// are a single A.
struct KeyMap {
    SDL_Keycode key;
    uint16_t pad;
};

// Keyboard to GameCube controller bits.
// clang-format off
constexpr KeyMap keyMap[] = {
    {SDLK_LEFT,      PAD_BUTTON_LEFT},
    {SDLK_RIGHT,     PAD_BUTTON_RIGHT},
    {SDLK_DOWN,      PAD_BUTTON_DOWN},
    {SDLK_UP,        PAD_BUTTON_UP},
    {SDLK_RETURN,    PAD_BUTTON_A},
    {SDLK_KP_ENTER,  PAD_BUTTON_A},
    {SDLK_SPACE,     PAD_BUTTON_A},
    {SDLK_ESCAPE,    PAD_BUTTON_START},
    {SDLK_BACKSPACE, PAD_BUTTON_Y},
};
// clang-format on

struct ButtonMap {
    SDL_GameControllerButton button;
    uint16_t pad;
};

// Game controller buttons to GameCube controller bits.
// clang-format off
constexpr ButtonMap buttonMap[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT,  PAD_BUTTON_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_BUTTON_RIGHT},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN,  PAD_BUTTON_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_UP,    PAD_BUTTON_UP},
    {SDL_CONTROLLER_BUTTON_A,          PAD_BUTTON_A},     // south: A / cross
    {SDL_CONTROLLER_BUTTON_B,          PAD_BUTTON_Y},     // east: B / circle leaves the credits
    {SDL_CONTROLLER_BUTTON_START,      PAD_BUTTON_START},
};
// clang-format on

const int stickDeadZone = 12000;
// Sample frames the sound device asks for at a time: 21 ms at 48 kHz, which keeps the delay
// from an event to its sound short.
const int audioDeviceFrames = 1024;

// open must succeed before anything is drawn or polled, and openAudio may fail without touching
// the window. Events are drained from both present and poll, so a close request, a controller
// change or the fullscreen key is noticed whichever runs first. audioCallback runs on SDL's audio
// thread and uses only audioPull.
class SdlBackend : public Backend {
  public:
    bool open(const HostOptions &opts, int width, int height, int fps,
              std::string &error) override {
        const char *noDisplay =
            "no display found: run with --headless, or under xvfb-run for a virtual display";
        // Setting SDL_VIDEODRIVER skips this check and the driver name check below, so a user can
        // still pick a driver that shows nothing.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
            !std::getenv("SDL_VIDEODRIVER")) {
            error = noDisplay;
            return false;
        }
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
            error = std::string("no display found (") + SDL_GetError() +
                    "): run with --headless, or under xvfb-run for a virtual display";
            return false;
        }
        // Without a display SDL falls back to drivers that show nothing; say so instead.
        const char *driver = SDL_GetCurrentVideoDriver();
        // SDL may return null here; the empty name then counts as no display.
        std::string name = driver ? driver : "";
        if (!std::getenv("SDL_VIDEODRIVER") &&
            (name == "offscreen" || name == "dummy" || name == "evdev" || name.empty())) {
            error =
                "no display found: run with --headless, or under xvfb-run for a virtual display";
            SDL_Quit();
            return false;
        }
        int scale = opts.scale;
        if (scale <= 0) {
            scale = 1;
            SDL_DisplayMode dm;
            if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
                // Takes the largest whole scale that fits in nine tenths of the desktop. For 640 x
                // 480 on 1920 x 1080 the limits are 1728 and 972: scale 2 gives 1280 x 960 and
                // fits, 3 would be 1920 wide, so it stays 2. A desktop too small, or one whose
                // mode can't be read, leaves 1.
                while ((scale + 1) * width <= dm.w * 9 / 10 &&
                       (scale + 1) * height <= dm.h * 9 / 10)
                    scale++;
            }
        }
        Uint32 flags =
            SDL_WINDOW_RESIZABLE | (opts.fullscreen == 1 ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window = SDL_CreateWindow("Quenora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width * scale, height * scale, flags);
        if (!window) {
            error = std::string("cannot open a window (") + SDL_GetError() +
                    "): run with --headless, or under xvfb-run for a virtual display";
            SDL_Quit();
            return false;
        }
        // The application icon in the title bar and the task switcher; SDL copies the pixels.
        int iconWidth = 0, iconHeight = 0;
        std::vector<uint32_t> iconPixels;
        if (kitWindowIcon(iconWidth, iconHeight, iconPixels)) {
            // The surface borrows iconPixels instead of copying them, so the vector must outlive
            // it. Failing to make an icon is no error.
            if (SDL_Surface *icon =
                    SDL_CreateRGBSurfaceWithFormatFrom(iconPixels.data(), iconWidth, iconHeight, 32,
                                                       iconWidth * 4, SDL_PIXELFORMAT_ARGB8888)) {
                SDL_SetWindowIcon(window, icon);
                SDL_FreeSurface(icon);
            }
        }
        // Falls back to software drawing where no accelerated renderer can be made.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) {
            error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
            SDL_DestroyWindow(window);
            SDL_Quit();
            return false;
        }
        // SDL reads this hint when a texture is created, so it has to be set before the texture
        // below.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        // SDL now scales and centres the picture by itself, which lets present copy to the whole
        // target at any window size.
        SDL_RenderSetLogicalSize(renderer, width, height);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    width, height);
        // In ticks of the performance counter: at 1,000,000,000 ticks a second and 60 frames,
        // 16,666,666 ticks.
        framePeriod = SDL_GetPerformanceFrequency() / (Uint64)fps;
        nextFrame = SDL_GetPerformanceCounter() + framePeriod;
        return texture != nullptr;
    }

    bool openAudio(int rate, void (*pull)(int16_t *, int), std::string &error) override {
        // Sound is started as a subsystem of its own, so a failure here leaves the video running.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error =
                std::string("no sound device (") + SDL_GetError() + "): the game plays silently";
            return false;
        }
        // Stored before the device starts, because the callback calls it without a null check.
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
        // SDL opens a device paused; from here on the callback may run at any moment.
        SDL_PauseAudioDevice(audioDevice, 0);
        return true;
    }

    void closeAudio() override {
        // Zero means no open device, so the call from close does nothing when the sound was
        // already closed or never opened.
        if (audioDevice == 0)
            return;
        SDL_CloseAudioDevice(audioDevice); // waits for the callback to return
        audioDevice = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void present(const HostPicture &pic) override {
        pumpEvents();
        // The last argument is the length of a row in bytes, at 4 bytes a pixel: 2560 for a width
        // of 640.
        SDL_UpdateTexture(texture, nullptr, pic.pixels.data(), pic.width * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        // Also blackens the bars beside the picture when the window has another shape.
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    void waitVsync() override {
        // Paced on the clock, not on the monitor, so the game keeps its own frame rate.
        Uint64 now = SDL_GetPerformanceCounter();
        if (now < nextFrame) {
            Uint64 left = nextFrame - now;
            Uint32 ms = (Uint32)(left * 1000 / SDL_GetPerformanceFrequency());
            // SDL_Delay may oversleep, so it sleeps a millisecond short and spins for the rest:
            // with 16.6 ms left, ms is 16, the sleep is 15 and the loop below waits out the
            // remainder.
            if (ms > 1)
                SDL_Delay(ms - 1);
            while (SDL_GetPerformanceCounter() < nextFrame) {
            }
            // Counted from the planned time rather than from now, so small overruns don't add up
            // to a slower rate.
            nextFrame += framePeriod;
        } else {
            // Late by more than a frame: start counting afresh instead of racing to catch up.
            nextFrame = now + framePeriod;
        }
    }

    void poll(uint16_t &pad, uint32_t &wpad) override {
        pumpEvents();
        pad = 0;
        // closeRequested is not cleared again, so every later poll keeps reporting the home
        // button.
        wpad = closeRequested ? WPAD_BUTTON_HOME : 0; // closing the window is the home button
        const Uint8 *keys = SDL_GetKeyboardState(nullptr);
        bool alt = (SDL_GetModState() & KMOD_ALT) != 0; // Alt+Enter is the fullscreen toggle
        // The table holds key codes but SDL's state array is indexed by scan code; translating on
        // each poll follows the user's keyboard layout.
        for (const auto &k : keyMap)
            if (keys[SDL_GetScancodeFromKey(k.key)] && !(alt && k.key == SDLK_RETURN))
                pad |= k.pad;
        if (controller) {
            for (const auto &b : buttonMap)
                if (SDL_GameControllerGetButton(controller, b.button))
                    pad |= b.pad;
            int ax = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
            int ay = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY);
            // The stick adds to the direction pad instead of replacing it. Axes run from -32768 to
            // 32767, with positive Y pointing down; values within 12000 of the centre count as
            // rest.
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

    // SDL stops a rumble by itself after the given time, here 5000 ms, so a longer one needs
    // another call with on set. Zero strengths stop it at once.
    void rumble(bool on) override {
        if (controller)
            SDL_GameControllerRumble(controller, on ? 0xC000 : 0, on ? 0xC000 : 0, on ? 5000 : 0);
    }

    // The sound goes first, so that no callback is running while the rest is torn down. The
    // texture belongs to the renderer and the renderer to the window, hence the order.
    void close() override {
        closeAudio();
        if (controller)
            SDL_GameControllerClose(controller);
        if (texture)
            SDL_DestroyTexture(texture);
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        controller = nullptr;
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        SDL_Quit();
    }

  private:
    // The device's own thread asks for sound here: the kit's DMA fills it.
    static void audioCallback(void *self, Uint8 *stream, int len) {
        ((SdlBackend *)self)->audioPull((int16_t *)stream, len / 4);
    }

    // Goes on to the next device when one can't be opened, and leaves controller null if none can.
    void openFirstController() {
        for (int i = 0; i < SDL_NumJoysticks() && !controller; i++)
            if (SDL_IsGameController(i))
                controller = SDL_GameControllerOpen(i);
    }

    void pumpEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT:
                closeRequested = true;
                break;
            // SDL also sends this event for controllers plugged in before the start, which is why
            // open doesn't look for any.
            case SDL_CONTROLLERDEVICEADDED:
                if (!controller)
                    openFirstController();
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                // A removal event carries the instance id, not the device index that
                // openFirstController uses. Another controller being unplugged is ignored; losing
                // the one in use switches to any that remains.
                if (controller &&
                    e.cdevice.which ==
                        SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))) {
                    SDL_GameControllerClose(controller);
                    controller = nullptr;
                    openFirstController();
                }
                break;
            case SDL_KEYDOWN: {
                bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                // Key repeats are skipped, or holding the key would flip the window back and
                // forth.
                if (!e.key.repeat &&
                    (e.key.keysym.sym == SDLK_F11 || (alt && e.key.keysym.sym == SDLK_RETURN)))
                    toggleFullscreen();
                break;
            }
            default:
                break;
            }
        }
    }

    void toggleFullscreen() {
        // Asks the window itself rather than a stored flag, so a run started in fullscreen toggles
        // correctly on the first press.
        bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    SDL_GameController *controller = nullptr;
    bool closeRequested = false;
    SDL_AudioDeviceID audioDevice = 0;
    // Takes a buffer and a count of stereo frames, not bytes: a request of 4096 bytes asks for
    // 1024.
    void (*audioPull)(int16_t *, int) = nullptr;
    Uint64 framePeriod = 1;
    // The counter value at which the next frame is due; waitVsync moves it on.
    Uint64 nextFrame = 0;
};

} // namespace

std::unique_ptr<Backend> makeSdlBackend() {
    return std::make_unique<SdlBackend>();
}
