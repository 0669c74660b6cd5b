// State shared by the kit's implementation files; nothing outside src/kit/ sees it.
#pragma once

#include "ogc.h"
#include "port.h"

#include <cstdint>

// What the console keeps between the kit's calls.
struct KitState {
    bool pictureCopied = false; // a picture was copied since the last vertical sync
    // Buttons of the frame being built (asked once per frame).
    bool inputSampled = false;
    uint16_t pad = 0;
    uint32_t wpad = 0;
    GXRModeObj *mode = nullptr;
    void *shownBuffer = nullptr; // frame buffer handed to VIDEO_SetNextFramebuffer
};

KitState &kit();

// The kit's host.
inline KitPort &port() {
    return kitPort();
}

// The picture of the frame being built is composed: something will look at it
// (KitPort::composeNextFrame). When not, the drawing calls keep their state and the frame
// counts as before, but no pixel is touched. A flag of its own, as every drawing call reads it.
inline bool kitComposing = true;

// Whether kit calls are recorded (kitRecordCalls); read by every recorded call.
inline bool kitRecording = false;

// Records a kit call by name when the run records calls.
#define KIT_CALL(name)                                                                             \
    do {                                                                                           \
        if (kitRecording)                                                                          \
            port().recordCall(name);                                                               \
    } while (0)

// The picture kept for a frame buffer handed out by SYS_AllocateFramebuffer.
KitPicture *kitFrameBuffer(void *fb);
// Asks the host for the buttons of the frame being built, once per frame (kit_pad.cpp).
void kitSampleInput();
// Plays one frame's worth of the audio DMA when no sound device paces it (kit_audio.cpp).
void kitAudioFrame();
