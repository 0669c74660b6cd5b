// A game controller made of software: SDL's virtual joystick with the buttons and axes of SDL's
// own game controller, so that SDL maps it as one by itself. A test plugs it in and out while
// SDL runs, sets its buttons and its sticks, and reads the rumble SDL asked of it.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

namespace support {

class VirtualPad {
  public:
    struct Rumble {
        int low, high; // the two motors' strengths, 0 for still
        bool operator==(const Rumble &o) const { return low == o.low && high == o.high; }
    };

    // Its USB ids: pid.codes' test product. As SDL_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT, they
    // keep the machine's own controllers out of a test: SDL's drivers of real devices skip every
    // one but these, and its virtual joysticks are never skipped.
    static constexpr Uint16 kVendor = 0x1209, kProduct = 0x0001;
    static constexpr const char *kOnlyThese = "0x1209/0x0001";

    VirtualPad() = default;
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;
    ~VirtualPad(); // unplugs it while SDL's joysticks run

    // Plugs it in; SDL's joysticks must be started. False with SDL's reason in ERROR.
    bool plug(std::string &error);
    // Pulls it out: SDL lets go of what it held and says the controller is gone.
    void unplug();
    bool plugged() const { return id_ >= 0; }

    // Sets a button or an axis (-32768 to 32767); SDL sees it at its next look at the
    // joysticks (the next events read).
    void button(SDL_GameControllerButton b, bool down);
    void axis(SDL_GameControllerAxis a, int value);

    // The rumble SDL asked for, in order: each change of strength. (SDL asks again for the same
    // now and then while a rumble lasts; that is no change.)
    const std::vector<Rumble> &rumbles() const { return rumbles_; }
    // Called with each change as it comes.
    std::function<void(const Rumble &)> onRumble;

  private:
    static int SDLCALL rumbled(void *self, Uint16 low, Uint16 high);
    // Its device index now; -1 when it is not plugged in.
    int deviceIndex() const;
    // Sets a button or an axis through SDL's handle of it, which the test keeps no longer than
    // that: as with a controller of metal, what a program that opens it later sees of it comes
    // from SDL's first look at it then.
    void set(const std::function<void(SDL_Joystick *)> &change);

    SDL_JoystickID id_ = -1;
    std::vector<Rumble> rumbles_;
};

} // namespace support
