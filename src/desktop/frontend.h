// The desktop's front end: an SDL2 window showing the console picture (window.h), the sound
// device (sounddevice.h), the keyboard and any game controller as port 0 through the bindings
// of the settings file, and a steady 60 (PAL: 50) frames a second whatever the monitor's
// refresh (pacer.h). All it does by time (the pacing, the pointer's hiding, the lines' fading)
// goes by one clock, its own (clock.h), which a test's run may take to never wait. The
// window's own keys toggle fullscreen, cycle the scaling, take screenshots, set the volume, cycle
// the speed and turn the colour marks on and off; the settings the player changes are written back
// at the end. On its copy of the picture it draws the lines printed, the level's number, while the
// window is in the background "Paused", and the help card of the controls (overlay.h); the mouse
// pointer hides over it while the mouse stands still. While the help card shows, the game stands
// still; its key asks the game to play the level's route for the player to watch.
#pragma once

#include "clock.h"
#include "host/frontend.h"
#include "keyinput.h"
#include "overlay.h"
#include "pacer.h"
#include "settings.h"
#include "sounddevice.h"
#include "window.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

class SdlFrontEnd : public FrontEnd {
  public:
    // Goes by CLOCK: the run's (makeRunClock) unless a test gives its own.
    explicit SdlFrontEnd(std::unique_ptr<Clock> clock = makeRunClock());
    bool open(const HostOptions &opts, int width, int height, int fps, std::string &error) override;
    void present(const KitPicture &picture) override;
    void waitVsync(void (*work)(void)) override;
    bool openAudio(int rate, void (*pull)(int16_t *, int), std::string &error) override;
    void closeAudio() override;
    void poll(uint16_t &pad, uint32_t &wpad) override;
    void pointer(int &x, int &y) override;
    std::string takeTyped() override;
    Clip setClipboard(const std::string &text) override;
    Clip clipboard(std::string &text) override;
    bool quitRequested() const override { return closeRequested_ || endSignalled(); }
    void showingLevel(int level) override { level_ = level; }
    bool wantsBadge() const override { return true; }
    void showingBadge(const uint32_t *argb, int width, int height, int x, int y, int shownWidth,
                      int shownHeight) override;
    void soundVolumes(int &music, int &effects) const override {
        music = stack_.now().musicVolume;
        effects = stack_.now().effectsVolume;
    }
    void rumble(bool on) override;
    void close() override;

    // The picture last drawn into the window, with all the window drew on it (tests).
    const std::vector<uint32_t> &drawnPicture() const;

  protected:
    // Whether a display to open a window on can be found before SDL is asked.
    virtual bool displayExpected() const;
    // Called before each picture of WIDTH x HEIGHT is drawn, after the events: a page sizes its
    // canvas here.
    virtual void fitWindow(int width, int height) {
        (void)width;
        (void)height;
    }
    // Handles the events that came, and the window's actions they pressed.
    void pumpEvents();
    // While the help card shows the game stands still: the frame loop waits here for the
    // card's keys (the help key or START close it, the watch key asks for the route).
    void holdWhileCardShows();
    // Waits a little for events while the game stands still.
    virtual void waitForEvents() { SDL_WaitEventTimeout(nullptr, 100); }
    // Buttons of port 0 pressed beyond the keys' and the controller's, read once a frame with
    // them: a page's touch controls. Those pressed and let go since the last reading count.
    virtual uint16_t extraButtons() { return 0; }
    // The clock all of the front end that goes by time reads and waits on.
    Clock &clock() { return *clock_; }
    // Whether the settings let the controller rumble (the rumble setting).
    bool rumbleOn() const { return stack_.now().rumble; }

    // Frames a second: the console's rate at the chosen speed.
    double framesPerSecond() const { return consoleFps_ * speed() / 100.0; }
    // The speed in per cent of the console's rate.
    int speed() const { return stack_.now().speed; }
    // The settings' values in force.
    const SettingValues &inForce() const { return stack_.now(); }

    // Called before the settings file at PATH is read: a page loads its folder here.
    virtual void useSettingsFile(const std::string &path) { (void)path; }
    // Whether the settings file keeps a setting of this name that the player changed.
    virtual bool keepsSetting(const std::string &name) const {
        (void)name;
        return true;
    }
    // Called when the player changed a setting: the desktop writes them at the end of the run;
    // a page, whose end seldom comes, may write them at once (saveSettings).
    virtual void settingChanged() {}
    // Called once the settings file is there at the start (written then when it was missing),
    // and after each write.
    virtual void settingsWritten() {}
    // Writes the settings the player changed into the settings file.
    void saveSettings();
    // Does one of the window's actions, as its key does.
    void act(Action a);

    GameWindow window_;

  private:
    void loadSettings(const HostOptions &opts);
    void changed(const char *name);
    // The player set the setting whose field is M to VALUE: in force at once, written back.
    template <auto M, class T> void playerSets(T value) { changed(stack_.change<M>(value)); }
    void takeLogLines();
    void render();
    void screenshot();
    void changeVolume(int delta);
    void cycleSpeed();
    void openFirstController();
    void handle(const SDL_Event &e);
    void holdWhileInBackground();
    void updatePointer(uint64_t nowMs);

    std::unique_ptr<Clock> clock_;
    SoundDevice sound_;
    FramePacer pacer_;
    SDL_GameController *controller_ = nullptr;
    const KitPicture *shown_ = nullptr; // the picture last presented
    LogOverlay overlay_;
    std::vector<uint32_t> withOverlay_; // the picture with the overlay drawn on
    bool overlaid_ = false;             // the last one drawn was withOverlay_
    std::vector<std::string> settingsProblems_;
    bool closeRequested_ = false;
    bool focused_ = true;
    bool minimized_ = false;
    bool paused_ = false;    // held while in the background: the "Paused" sign shows
    bool cardShown_ = false; // the help card shows, and the game stands still
    int level_ = -1;         // the level the game shows, -1 for none
    // The ball's badge to draw beside the status lines (none while empty), and where.
    std::vector<uint32_t> badge_;
    int badgeWidth_ = 0, badgeHeight_ = 0;
    SDL_Rect badgeAt_ = {0, 0, 0, 0};
    uint64_t pointerMovedMs_ = 0;
    bool pointerShown_ = true;
    bool editing_ = false;      // the level editor runs: the mouse stays shown
    uint32_t mouseHeld_ = 0;    // the mouse's buttons held (kPointerLeft, kPointerRight)
    uint32_t mouseLatched_ = 0; // ... and pressed since the last frame
    std::string typed_;         // typed since the last frame

    std::string settingsPath_;
    SettingsFile settingsFile_;
    Settings settings_; // as the file has them, plus what the player changed
    // The values in force: settings_ with the command line's for this run on top, under what
    // the player changed.
    SettingStack stack_;
    std::vector<std::string> changedSettings_;
    KeyInput input_;
    int consoleFps_ = 60; // 60, or 50 in PAL
};

std::unique_ptr<FrontEnd> makeSdlFrontEnd();
