// Audio interface on the host. The DMA callback is kept; sound output itself is not wired
// to a device yet, so the blocks the mixer fills are not played.
#include "kit_internal.h"

static AIDCallback dmaCallback = nullptr;

void AUDIO_Init(u8 *) { KIT_CALL("AUDIO_Init"); }
void AUDIO_SetDSPSampleRate(u8) { KIT_CALL("AUDIO_SetDSPSampleRate"); }
void AUDIO_SetStreamVolLeft(u8) { KIT_CALL("AUDIO_SetStreamVolLeft"); }
void AUDIO_SetStreamVolRight(u8) { KIT_CALL("AUDIO_SetStreamVolRight"); }

AIDCallback AUDIO_RegisterDMACallback(AIDCallback callback) {
    KIT_CALL(callback ? "AUDIO_RegisterDMACallback" : "AUDIO_RegisterDMACallback(none)");
    AIDCallback old = dmaCallback;
    dmaCallback = callback;
    return old;
}

void AUDIO_InitDMA(uintptr_t, u32) { KIT_CALL("AUDIO_InitDMA"); }
void AUDIO_StartDMA(void) { KIT_CALL("AUDIO_StartDMA"); }
void AUDIO_StopDMA(void) { KIT_CALL("AUDIO_StopDMA"); }
