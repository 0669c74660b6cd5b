/*
 * Attaches a virtual joystick to SDL and drives it. plug keeps the instance ID, which stays the
 * same while device indexes shift as controllers come and go, so later calls look the index up
 * again through deviceIndex. Button and axis changes share set, which opens the joystick for the
 * one change. Rumble comes the other way, from SDL through the static callback to the object named
 * in userdata.
 */
#include "support/virtualpad.h"

namespace support {

VirtualPad::~VirtualPad() {
    // Once SDL's joysticks are shut down there is no device list left to detach the pad from.
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        unplug();
}

bool VirtualPad::plug(std::string &error) {
    if (plugged())
        return true;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // Every button and axis of a game controller, in SDL's order: SDL maps button N to
    // SDL_GameControllerButton N and axis N to SDL_GameControllerAxis N.
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.vendor_id = kVendor;
    desc.product_id = kProduct;
    desc.name = "Quenora test pad";
    // SDL hands this pointer back to rumbled, so the object must stay where it is while plugged
    // in.
    desc.userdata = this;
    desc.Rumble = rumbled;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) {
        error = SDL_GetError();
        return false;
    }
    id_ = SDL_JoystickGetDeviceInstanceID(index);
    return true;
}

int VirtualPad::deviceIndex() const {
    // The test of id_ comes first so that an unplugged pad cannot match the -1 SDL gives for a
    // failed lookup.
    for (int i = 0; id_ >= 0 && i < SDL_NumJoysticks(); i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id_)
            return i;
    return -1;
}

void VirtualPad::unplug() {
    const int index = deviceIndex();
    if (index >= 0)
        SDL_JoystickDetachVirtual(index);
    id_ = -1;
}

void VirtualPad::set(const std::function<void(SDL_Joystick *)> &change) {
    const int index = deviceIndex();
    // Without a plugged-in pad there is no handle, and the change is dropped silently.
    SDL_Joystick *joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick)
        return;
    change(joystick);
    SDL_JoystickClose(joystick);
}

void VirtualPad::button(SDL_GameControllerButton b, bool down) {
    set([&](SDL_Joystick *j) {
        SDL_JoystickSetVirtualButton(j, b, down ? SDL_PRESSED : SDL_RELEASED);
    });
}

void VirtualPad::axis(SDL_GameControllerAxis a, int value) {
    set([&](SDL_Joystick *j) { SDL_JoystickSetVirtualAxis(j, a, (Sint16)value); });
}

int SDLCALL VirtualPad::rumbled(void *self, Uint16 low, Uint16 high) {
    VirtualPad &pad = *static_cast<VirtualPad *>(self);
    const Rumble r = {low, high};
    // Just a change from the last strengths is kept: (100,0), (100,0), (0,0) leaves two entries
    // and calls onRumble twice. The 0 returned tells SDL that the rumble worked.
    if (!pad.rumbles_.empty() && pad.rumbles_.back() == r)
        return 0;
    pad.rumbles_.push_back(r);
    if (pad.onRumble)
        pad.onRumble(r);
    return 0;
}

} // namespace support
