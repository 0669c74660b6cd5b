#include "frontend.h"

#include "host/hostfile.h"
#include "host/inputscript.h"
#include "host/options.h"
#include "host/pngfile.h"
#include "host/services.h"
#include "logtap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace {

const int stickDeadZone = 12000;
// Volume keys step by this much.
const int volumeStep = 10;
// The mouse pointer hides over the picture once the mouse has stood still this long.
const uint64_t pointerIdleMs = 1500;

const char *noDisplay =
    "no display found: run with --headless, or under xvfb-run for a virtual display";

bool isKeyName(const std::string &name) {
    return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

} // namespace

SdlFrontEnd::SdlFrontEnd(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), pacer_(*clock_) {}

bool SdlFrontEnd::displayExpected() const {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ||
           std::getenv("SDL_VIDEODRIVER");
}

bool SdlFrontEnd::open(const HostOptions &opts, int width, int height, int fps,
                       std::string &error) {
    editing_ = opts.edit;
    if (!displayExpected()) {
        error = noDisplay;
        return false;
    }
    // The run takes the signals that end it, SIGHUP too (endSignalled), not SDL.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display found (") + SDL_GetError() +
                "): run with --headless, or under xvfb-run for a virtual display";
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; say so instead.
    const char *driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    if (!std::getenv("SDL_VIDEODRIVER") &&
        (name == "offscreen" || name == "dummy" || name == "evdev" || name.empty())) {
        error = noDisplay;
        SDL_Quit();
        return false;
    }
    // Every line printed from here on also reaches the window (see present); no other
    // thread runs yet.
    logTapStart();
    loadSettings(opts);
    if (!window_.open(width, height, opts.scale, stack_.now().fullscreen, settings_, error))
        return false;
    consoleFps_ = fps;
    pacer_.start(framesPerSecond());
    return true;
}

bool SdlFrontEnd::openAudio(int rate, void (*pull)(int16_t *, int), std::string &error) {
    return sound_.open(rate, pull, *clock_, error);
}

void SdlFrontEnd::closeAudio() {
    sound_.close();
}

void SdlFrontEnd::present(const KitPicture &pic) {
    pumpEvents();
    fitWindow(pic.width, pic.height);
    shown_ = &pic;
    takeLogLines();
    updatePointer(clock_->nowMs());
    render();
}

void SdlFrontEnd::waitVsync(void (*work)(void)) {
    holdWhileInBackground();
    holdWhileCardShows();
    pacer_.wait(work);
}

void SdlFrontEnd::poll(uint16_t &pad, uint32_t &wpad) {
    pumpEvents();
    input_.read(pad, wpad);
    pad |= extraButtons();
    wpad |= mouseHeld_ | mouseLatched_;
    mouseLatched_ = 0;
    if (controller_) {
        int ax = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
        int ay = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY);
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

void SdlFrontEnd::pointer(int &x, int &y) {
    x = y = -1;
    int wx = 0, wy = 0;
    if (!focused_ || !SDL_GetMouseFocus())
        return;
    SDL_GetMouseState(&wx, &wy);
    window_.toPicture(wx, wy, x, y);
}

std::string SdlFrontEnd::takeTyped() {
    std::string typed;
    typed.swap(typed_);
    return typed;
}

FrontEnd::Clip SdlFrontEnd::setClipboard(const std::string &text) {
    return SDL_SetClipboardText(text.c_str()) == 0 ? Clip::Done : Clip::None;
}

FrontEnd::Clip SdlFrontEnd::clipboard(std::string &text) {
    if (!SDL_HasClipboardText())
        return Clip::None;
    char *got = SDL_GetClipboardText();
    if (!got)
        return Clip::None;
    text = got;
    SDL_free(got);
    return Clip::Done;
}

void SdlFrontEnd::rumble(bool on) {
    if (controller_ && stack_.now().rumble)
        SDL_GameControllerRumble(controller_, on ? 0xC000 : 0, on ? 0xC000 : 0, on ? 5000 : 0);
}

void SdlFrontEnd::close() {
    closeAudio();
    saveSettings();
    if (controller_)
        SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    window_.close();
    shown_ = nullptr;
    // No window shows the lines any more: they go straight to the terminal again.
    logTapStop();
    SDL_Quit();
}

// ---------------------------------------------------------------- settings

void SdlFrontEnd::loadSettings(const HostOptions &opts) {
    settingsPath_ = opts.settings.empty() ? hostfile::settingsFile() : opts.settings;
    std::vector<std::string> problems;
    if (!settingsPath_.empty()) {
        useSettingsFile(settingsPath_);
        settingsFile_.load(settingsPath_, isKeyName, settings_, problems);
    }
    std::string error;
    if (!settingsPath_.empty()) {
        if (settingsFile_.create(settingsPath_, settings_, error))
            settingsWritten();
        else
            problems.push_back(error);
    }
    for (const std::string &p : problems) {
        std::fprintf(stderr, "quenora: %s\n", p.c_str());
        settingsProblems_.push_back(p);
    }
    input_.bind(settings_);
    // The command line overrides the file for this run only.
    stack_.start(settings_, opts.forThisRun);
    const SettingValues &now = stack_.now();
    switchFeatures(now);
    sound_.setVolume(now.volume, now.mute);
    sound_.setMono(now.mono);
}

// Marks a setting the player changed, to be written back at the end (a page: sooner).
void SdlFrontEnd::changed(const char *name) {
    if (!keepsSetting(name))
        return;
    if (std::find(changedSettings_.begin(), changedSettings_.end(), name) == changedSettings_.end())
        changedSettings_.push_back(name);
    settingChanged();
}

void SdlFrontEnd::saveSettings() {
    if (!window_.isOpen() || settingsPath_.empty())
        return;
    window_.remember(settings_, changedSettings_);
    changedSettings_.erase(
        std::remove_if(changedSettings_.begin(), changedSettings_.end(),
                       [this](const std::string &n) { return !keepsSetting(n); }),
        changedSettings_.end());
    std::string error;
    if (settingsFile_.save(settingsPath_, settings_, changedSettings_, error))
        settingsWritten();
    else
        std::fprintf(stderr, "quenora: %s\n", error.c_str());
}

// ---------------------------------------------------------------- picture

// The lines printed since the last frame go to the overlay. Those of the start-up, up to the
// first frame the game shows (the console's start-up messages, an optional music file not
// found), stay on the terminal; the settings file's problems are the player's to see, and show
// with the first frame.
void SdlFrontEnd::takeLogLines() {
    const uint64_t now = clock_->nowMs();
    std::vector<std::string> lines = logTapTake();
    if (hostServices().framesShown() == 0)
        return;
    // The level editor shows its own messages on its screen; the terminal still has them.
    if (editing_)
        lines.clear();
    if (!settingsProblems_.empty()) {
        lines.insert(lines.begin(), settingsProblems_.begin(), settingsProblems_.end());
        settingsProblems_.clear();
    }
    for (const std::string &line : lines)
        overlay_.add(line, now);
}

// Draws the last picture into the window in the chosen scaling, with the level's number (or
// the route being watched), the printed lines, the "Paused" sign and the help card on it.
void SdlFrontEnd::render() {
    if (!shown_)
        return;
    const KitPicture &pic = *shown_;
    const uint64_t now = clock_->nowMs();
    const bool watching = hostServices().watching() && level_ >= 0;
    const bool levelShown = (stack_.now().showLevel || watching) && level_ >= 0;
    overlaid_ = levelShown || !badge_.empty() || paused_ || cardShown_ || overlay_.visible(now);
    if (!overlaid_) {
        window_.render(pic.pixels.data(), pic.width, pic.height, stack_.now().scaling);
        return;
    }
    // All of it goes on a copy: the game's picture, and so a screenshot, stays as the console
    // drew it.
    withOverlay_ = pic.pixels;
    uint32_t *pixels = withOverlay_.data();
    std::string corner = "Level " + std::to_string(level_);
    if (watching) {
        const std::string stop = firstBinding(settings_, Action::Start);
        corner += ": watch how" + (stop.empty() ? std::string() : " (" + stop + " stops)");
    }
    if (levelShown)
        drawSign(pixels, pic.width, pic.height, corner, SignPlace::Corner);
    drawImage(pixels, pic.width, pic.height, badge_.data(), badgeWidth_, badgeHeight_, badgeAt_.x,
              badgeAt_.y, badgeAt_.w, badgeAt_.h);
    overlay_.draw(pixels, pic.width, pic.height, now);
    if (cardShown_)
        drawCard(pixels, pic.width, pic.height,
                 helpCard(settings_, level_, level_ >= 0 && hostServices().hasRoute(level_)));
    if (paused_)
        drawSign(pixels, pic.width, pic.height, "Paused", SignPlace::Middle);
    window_.render(pixels, pic.width, pic.height, stack_.now().scaling);
}

void SdlFrontEnd::showingBadge(const uint32_t *argb, int width, int height, int x, int y,
                               int shownWidth, int shownHeight) {
    if (!argb || width <= 0 || height <= 0) {
        badge_.clear();
        return;
    }
    badge_.assign(argb, argb + (size_t)width * height);
    badgeWidth_ = width;
    badgeHeight_ = height;
    badgeAt_ = {x, y, shownWidth, shownHeight};
}

const std::vector<uint32_t> &SdlFrontEnd::drawnPicture() const {
    static const std::vector<uint32_t> none;
    return overlaid_ ? withOverlay_ : shown_ ? shown_->pixels : none;
}

// The mouse pointer shows while the mouse moves and while the game is paused, and hides over
// the picture once the mouse stands still.
void SdlFrontEnd::updatePointer(uint64_t nowMs) {
    const bool wanted =
        editing_ || paused_ || cardShown_ || nowMs - pointerMovedMs_ < pointerIdleMs;
    if (wanted != pointerShown_)
        SDL_ShowCursor(wanted ? SDL_ENABLE : SDL_DISABLE);
    pointerShown_ = wanted;
}

void SdlFrontEnd::screenshot() {
    if (!shown_)
        return;
    std::string dir = defaultScreenshotDir();
    if (!hostfile::makeDirs(dir)) {
        std::printf("Cannot save a screenshot in \"%s\": %s\n", hostfile::printable(dir).c_str(),
                    std::strerror(errno));
        return;
    }
    char stamp[32];
    std::time_t t = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", std::localtime(&t));
    std::string path = dir + "/quenora_" + stamp + ".png";
    struct stat st;
    for (int n = 2; stat(path.c_str(), &st) == 0; n++)
        path = dir + "/quenora_" + stamp + "_" + std::to_string(n) + ".png";
    KitPicture copy = *shown_;
    copy.settle();
    std::string error;
    if (writePng(path, copy.pixels.data(), copy.width, copy.height, error))
        std::printf("Screenshot saved: %s\n", hostfile::printable(path).c_str());
    else
        std::printf("Cannot save a screenshot: %s\n", error.c_str());
}

// ---------------------------------------------------------------- sound

void SdlFrontEnd::changeVolume(int delta) {
    const int volume = std::max(0, std::min(100, stack_.now().volume + delta));
    playerSets<&SettingValues::volume>(volume);
    playerSets<&SettingValues::mute>(false);
    sound_.setVolume(volume, false);
    std::printf("Volume %d%%\n", volume);
}

// The next of the game's speeds: the frames come less often, the rules and the sound stay.
void SdlFrontEnd::cycleSpeed() {
    const int count = (int)(sizeof kGameSpeeds / sizeof kGameSpeeds[0]);
    int next = 0;
    for (int i = 0; i < count; i++)
        if (kGameSpeeds[i] == speed())
            next = (i + 1) % count;
    playerSets<&SettingValues::speed>(kGameSpeeds[next]);
    pacer_.start(framesPerSecond());
    std::printf("Speed %d%%\n", speed());
}

// ---------------------------------------------------------------- events

void SdlFrontEnd::act(Action a) {
    const ActionInfo &row = actionInfo(a);
    if (row.action == Action::Toggle) {
        // A flag setting's key: the value in force flipped, the feature it feeds with it.
        const SettingInfo &s = *findSetting(row.toggles);
        const bool on = s.get(stack_.now()) == 0;
        if (s.feeds)
            hostServices().setFeature(s.feature, on);
        changed(stack_.change(s, on));
        std::printf("%s %s\n", row.says, on ? "on" : "off");
        return;
    }
    switch (a) {
    case Action::Fullscreen:
        window_.toggleFullscreen();
        playerSets<&SettingValues::fullscreen>(window_.fullscreen());
        break;
    case Action::Scaling:
        playerSets<&SettingValues::scaling>(
            (Scaling)(((int)stack_.now().scaling + 1) % kScalingCount));
        std::printf("Scaling: %s\n", scalingName(stack_.now().scaling));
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
    case Action::Speed:
        cycleSpeed();
        break;
    case Action::Mute:
        playerSets<&SettingValues::mute>(!stack_.now().mute);
        sound_.setVolume(stack_.now().volume, stack_.now().mute);
        std::printf(stack_.now().mute ? "Sound muted\n" : "Sound on\n");
        break;
    case Action::Help:
        cardShown_ = !cardShown_;
        render();
        break;
    case Action::Watch:
        // Only from the card, for a level with a route; the game plays it at its next frame.
        if (cardShown_ && level_ >= 0 && hostServices().hasRoute(level_)) {
            hostServices().askToWatch();
            cardShown_ = false;
        }
        break;
    default:
        break;
    }
}

void SdlFrontEnd::openFirstController() {
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; i++)
        if (SDL_IsGameController(i))
            controller_ = SDL_GameControllerOpen(i);
    // SDL reads the buttons as it opens the controller, and sends no event for those held
    // then: one plugged in with its d-pad held, or taking over from one pulled out.
    for (int b = 0; controller_ && b < SDL_CONTROLLER_BUTTON_MAX; b++) {
        const SDL_GameControllerButton button = (SDL_GameControllerButton)b;
        const char *name = SDL_GameControllerGetStringForButton(button);
        if (name && SDL_GameControllerGetButton(controller_, button))
            input_.buttonDown(name);
    }
}

void SdlFrontEnd::handle(const SDL_Event &e) {
    switch (e.type) {
    case SDL_QUIT:
        closeRequested_ = true;
        break;
    case SDL_CONTROLLERDEVICEADDED:
        if (!controller_)
            openFirstController();
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (controller_ &&
            e.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_))) {
            SDL_GameControllerClose(controller_);
            controller_ = nullptr;
            openFirstController();
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (controller_ &&
            e.cbutton.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_))) {
            const char *name =
                SDL_GameControllerGetStringForButton((SDL_GameControllerButton)e.cbutton.button);
            if (name && e.type == SDL_CONTROLLERBUTTONDOWN)
                input_.buttonDown(name);
            else if (name)
                input_.buttonUp(name);
        }
        break;
    case SDL_KEYDOWN:
        if (!e.key.repeat)
            input_.keyDown(SDL_GetKeyName(e.key.keysym.sym), (e.key.keysym.mod & KMOD_ALT) != 0);
        // Ctrl+letter is typed as its control code (Ctrl+Z 26), repeats included.
        if ((e.key.keysym.mod & KMOD_CTRL) && !(e.key.keysym.mod & KMOD_ALT) &&
            e.key.keysym.sym >= SDLK_a && e.key.keysym.sym <= SDLK_z && typed_.size() < 256)
            typed_ += (char)(e.key.keysym.sym - SDLK_a + 1);
        break;
    case SDL_TEXTINPUT:
        // The level editor's letters: plain ASCII, what its legend holds.
        for (const char *c = e.text.text; *c && typed_.size() < 256; c++)
            if (*c > ' ' && *c < 0x7f)
                typed_ += *c;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const uint32_t bit = e.button.button == SDL_BUTTON_LEFT    ? kPointerLeft
                             : e.button.button == SDL_BUTTON_RIGHT ? kPointerRight
                                                                   : 0;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            mouseHeld_ |= bit;
            mouseLatched_ |= bit;
        } else {
            mouseHeld_ &= ~bit;
        }
        break;
    }
    case SDL_KEYUP:
        input_.keyUp(SDL_GetKeyName(e.key.keysym.sym));
        break;
    case SDL_MOUSEMOTION:
        pointerMovedMs_ = clock_->nowMs();
        updatePointer(pointerMovedMs_);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            input_.releaseAll();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimized_ = false;
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            window_.noteWindowed();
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

void SdlFrontEnd::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e);
    for (Action a : input_.takeWindowActions())
        act(a);
}

// While the window is in the background or minimised the game stands still: the frame loop
// waits here for events, the sound device is paused and the picture says "Paused".
void SdlFrontEnd::holdWhileInBackground() {
    if (!stack_.now().focusPause || (focused_ && !minimized_) || quitRequested())
        return;
    sound_.pause(true);
    paused_ = true;
    updatePointer(clock_->nowMs());
    render();
    while ((!focused_ || minimized_) && !quitRequested()) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 500))
            handle(e);
        for (Action a : input_.takeWindowActions())
            act(a);
    }
    paused_ = false;
    sound_.pause(false);
    pacer_.restart();
}

void SdlFrontEnd::holdWhileCardShows() {
    if (!cardShown_ || quitRequested())
        return;
    sound_.pause(true);
    updatePointer(clock_->nowMs());
    render();
    while (cardShown_ && !quitRequested()) {
        waitForEvents();
        pumpEvents();
        // The game's buttons pressed meanwhile are the card's: START closes it.
        uint16_t pad;
        uint32_t wpad;
        input_.read(pad, wpad);
        if ((pad | extraButtons()) & PAD_BUTTON_START)
            cardShown_ = false;
        render();
    }
    // A key still held from the card (Escape) presses nothing in the game.
    input_.releaseAll();
    sound_.pause(false);
    updatePointer(clock_->nowMs());
    pacer_.restart();
}

std::unique_ptr<FrontEnd> makeSdlFrontEnd() {
    return std::make_unique<SdlFrontEnd>();
}
