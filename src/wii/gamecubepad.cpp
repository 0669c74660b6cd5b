#include "gamecubepad.h"

#include "console.h"
#include "kit/ogc.h"

namespace {

struct RemoteMap {
    u32 remote;
    int pad;
};

// Wii Remote buttons and the GameCube bits they set; 1 and 2 stay unmapped.
constexpr RemoteMap remoteMap[] = {
    {WPAD_BUTTON_UP, PAD_BUTTON_UP},       {WPAD_BUTTON_DOWN, PAD_BUTTON_DOWN},
    {WPAD_BUTTON_RIGHT, PAD_BUTTON_RIGHT}, {WPAD_BUTTON_LEFT, PAD_BUTTON_LEFT},
    {WPAD_BUTTON_MINUS, PAD_BUTTON_START}, {WPAD_BUTTON_A, PAD_BUTTON_A},
    {WPAD_BUTTON_B, PAD_BUTTON_Y},
};

// Seconds an idle Wii Remote stays connected.
const u32 remoteSleepTime = 30;

const loader_stub_t Reload = LOADER_RETURN_STUB;

// Leaves to the program loader: the same shutdown as a reboot, then the loader's stub.
[[noreturn]] void returnToLoader() {
    game_shutdown();
    Reload();
    for (;;) {
    }
}

} // namespace

void initializeController(void) {
    PAD_Init();
    WPAD_Init();
    WPAD_SetSleepTime(remoteSleepTime);
}

int readPad(int port) {
    PAD_ScanPads();
    WPAD_ScanPads();
    int gameCubeButtons = PAD_ButtonsHeld(port);
    u32 wiiMoteButtons = WPAD_ButtonsHeld(port);
    if ((gameCubeButtons & PAD_TRIGGER_Z) || (wiiMoteButtons & WPAD_BUTTON_PLUS))
        returnToLoader();
    if (wiiMoteButtons & WPAD_BUTTON_HOME)
        game_exit();
    int word = gameCubeButtons;
    for (const auto &m : remoteMap)
        if (wiiMoteButtons & m.remote)
            word |= m.pad;
    return word;
}

void rumblePad(int port, int on) {
    WPAD_Rumble(port, on);
}

void exitController(void) {
    WPAD_Shutdown();
}
