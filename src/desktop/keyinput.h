// The desktop's input layer: key and game controller button events, by name, turned into the
// buttons of port 0 through the bindings of the settings, and into the window's own actions.
// Presses are latched until the next reading, so a tap that starts and ends between two frames
// still holds its button for one frame.
#pragma once

#include "settings.h"

#include <cstdint>
#include <string>
#include <vector>

class KeyInput {
  public:
    void bind(const Settings &s);

    // A key went down or up; ALT tells whether an Alt key was held. Key names as the window
    // system spells them, in any case.
    void keyDown(const std::string &key, bool alt);
    void keyUp(const std::string &key);
    void buttonDown(const std::string &button);
    void buttonUp(const std::string &button);
    // Every key and button up, as when the window loses the keyboard.
    void releaseAll();

    // The buttons held now, plus those pressed since the last reading.
    void read(uint16_t &pad, uint32_t &wpad);
    // The window's actions pressed since the last call, in order.
    std::vector<Action> takeWindowActions();

  private:
    struct Binding {
        std::string name; // lower case
        bool alt;
        Action action;
    };
    void press(Action a);
    void held(uint16_t &pad, uint32_t &wpad) const;

    std::vector<Binding> keys_, buttons_;
    std::vector<std::string> keysDown_, buttonsDown_; // lower case
    std::vector<std::string> chorded_; // keys down that fired an Alt+ binding: they hold nothing
    uint16_t latchedPad_ = 0;
    uint32_t latchedWpad_ = 0;
    std::vector<Action> actions_;
};
