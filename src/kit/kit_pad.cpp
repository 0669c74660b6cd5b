// Controllers on the host: port 0 is the keyboard and any game controller, plus the input
// script when one is given; a button source set in this process replaces both. Buttons are
// sampled once per displayed frame, so every reading while a frame is built sees the same
// buttons.
#include "host/host.h"
#include "kit_internal.h"

#include <utility>

void kitSampleInput() {
    KitRun &k = kit();
    if (k.inputSampled)
        return;
    k.inputSampled = true;
    uint16_t pad = 0;
    uint32_t wpad = 0;
    if (k.backend && k.backendOpen)
        k.backend->poll(pad, wpad);
    if (k.buttonSource) {
        pad = (uint16_t)k.buttonSource();
        wpad = 0;
    } else if (k.scripted) {
        uint16_t spad;
        uint32_t swpad;
        k.script.buttonsAt(k.framesShown + 1, spad, swpad);
        pad |= spad;
        wpad |= swpad;
    }
    // Closing the window is the home button from then on; the record keeps the closing.
    if ((wpad & kWindowClosed) || (k.backend && k.backendOpen && k.backend->quitRequested()))
        k.windowClosed = true;
    k.pad = pad;
    k.wpad = (wpad & ~kWindowClosed) | (k.windowClosed ? WPAD_BUTTON_HOME : 0);
    k.recordedWpad = k.wpad | (k.windowClosed ? kWindowClosed : 0);
}

u32 PAD_Init(void) {
    KIT_CALL("PAD_Init");
    return 1;
}

u32 PAD_ScanPads(void) {
    KIT_CALL("PAD_ScanPads");
    kitSampleInput();
    return 1;
}

u16 PAD_ButtonsHeld(int pad) {
    KIT_CALL("PAD_ButtonsHeld");
    return pad == 0 ? kit().pad : 0;
}

s32 WPAD_Init(void) {
    KIT_CALL("WPAD_Init");
    return 0;
}

s32 WPAD_SetSleepTime(u32) {
    KIT_CALL("WPAD_SetSleepTime");
    return 0;
}

s32 WPAD_ScanPads(void) {
    KIT_CALL("WPAD_ScanPads");
    kitSampleInput();
    return 0;
}

u32 WPAD_ButtonsHeld(int chan) {
    KIT_CALL("WPAD_ButtonsHeld");
    return chan == 0 ? kit().wpad : 0;
}

s32 WPAD_Rumble(s32 chan, int status) {
    KIT_CALL(status ? "WPAD_Rumble(on)" : "WPAD_Rumble(off)");
    KitRun &k = kit();
    if (chan == 0 && k.backend && k.backendOpen)
        k.backend->rumble(status != 0);
    return 0;
}

s32 WPAD_Shutdown(void) {
    KIT_CALL("WPAD_Shutdown");
    return 0;
}

void HOST_SetTestButtons(unsigned pad, unsigned wpad) {
    KitRun &k = kit();
    k.inputSampled = true;
    k.pad = (uint16_t)pad;
    k.wpad = wpad;
    k.recordedWpad = wpad;
}

void HOST_SetButtonSource(std::function<unsigned()> source) {
    kit().buttonSource = std::move(source);
}
