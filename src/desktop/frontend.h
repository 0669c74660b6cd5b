// The desktop's front end: an SDL2 window showing the console picture (window.h), the sound
// device (sounddevice.h), the keyboard and any game controller as port 0 through the bindings
// of the settings file, and a steady 60 (PAL: 50) frames a second whatever the monitor's
// refresh (pacer.h). The window's own keys toggle fullscreen, cycle the scaling, take
// screenshots, set the volume and turn the colour marks on and off; the settings the player changes
// are written back at the end.
#pragma once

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
    bool open(const HostOptions &opts, int width, int height, int fps, std::string &error) override;
    void present(const KitPicture &picture) override;
    void waitVsync() override;
    bool openAudio(int rate, void (*pull)(int16_t *, int), std::string &error) override;
    void closeAudio() override;
    void poll(uint16_t &pad, uint32_t &wpad) override;
    bool quitRequested() const override { return closeRequested_; }
    void rumble(bool on) override;
    void close() override;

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

    GameWindow window_;
    int fps_ = 60;

  private:
    void loadSettings(const HostOptions &opts);
    void changed(const char *name);
    void saveSettings();
    void takeLogLines();
    void render();
    void screenshot();
    void changeVolume(int delta);
    void act(Action a);
    void openFirstController();
    void handle(const SDL_Event &e);
    void holdWhileInBackground();

    SoundDevice sound_;
    FramePacer pacer_;
    SDL_GameController *controller_ = nullptr;
    const KitPicture *shown_ = nullptr; // the picture last presented
    LogOverlay overlay_;
    std::vector<uint32_t> withOverlay_; // the picture with the overlay drawn on
    std::vector<std::string> settingsProblems_;
    bool closeRequested_ = false;
    bool focused_ = true;
    bool minimized_ = false;

    std::string settingsPath_;
    SettingsFile settingsFile_;
    Settings settings_; // as the file has them, plus what the player changed
    std::vector<std::string> changedSettings_;
    KeyInput input_;
    Scaling scaling_ = Scaling::Sharp;
    int volume_ = 100;
    bool muted_ = false;
    bool focusPause_ = true;
};

std::unique_ptr<FrontEnd> makeSdlFrontEnd();
