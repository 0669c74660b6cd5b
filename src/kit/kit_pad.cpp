// Controllers: the host answers for port 0 once per displayed frame, so every reading while a
// frame is built sees the same buttons.
#include "kit_internal.h"

// The first scan of a frame, PAD or WPAD, fetches both button words from the host into KitState,
// and later scans change nothing until VIDEO_WaitVSync clears inputSampled after a copied picture.
void kitSampleInput() {
    KitState &k = kit();
    if (k.inputSampled)
        return;
    k.inputSampled = true;
    port().buttons(k.pad, k.wpad);
}

void kitSetButtons(uint16_t pad, uint32_t wpad) {
    KitState &k = kit();
    // Counts as this frame's sample, so a later scan keeps these buttons instead of asking the
    // host.
    k.inputSampled = true;
    k.pad = pad;
    k.wpad = wpad;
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
    // Does not sample: before a frame's first scan this is still the previous word.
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
    if (chan == 0)
        port().rumble(status != 0);
    return 0;
}

s32 WPAD_Shutdown(void) {
    KIT_CALL("WPAD_Shutdown");
    return 0;
}
