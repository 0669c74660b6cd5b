// State shared by the kit's host implementation files; nothing outside src/kit/ sees it.
#pragma once

#include "host/inputscript.h"
#include "host/options.h"
#include "ogc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A picture: 32-bit pixels 0xAARRGGBB (alpha unused, always opaque), rows top to bottom.
struct HostPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // A clear to fillColor that every pixel still owes: clears are done when the pixels are
    // next drawn on, copied or read (kitSettle), so that frames nobody looks at skip them.
    bool fillOwed = false;
    uint32_t fillColor = 0;
};

// Does the clear PICTURE owes, if any; call before drawing on, copying or reading its pixels.
inline void kitSettle(HostPicture &picture) {
    if (picture.fillOwed) {
        std::fill(picture.pixels.begin(), picture.pixels.end(), picture.fillColor);
        picture.fillOwed = false;
    }
}
// Makes every pixel of PICTURE owe a clear to COLOR.
inline void kitOweFill(HostPicture &picture, uint32_t color) {
    picture.fillOwed = true;
    picture.fillColor = color;
}

// What differs between the desktop window and the headless run.
class Backend {
  public:
    virtual ~Backend() = default;
    // Opens the output for pictures of the given size; false with a message when impossible.
    virtual bool open(const HostOptions &opts, int width, int height, int fps,
                      std::string &error) = 0;
    // Shows a finished picture (kept by the headless backend).
    virtual void present(const HostPicture &picture) = 0;
    // Waits for the next display refresh; the headless backend returns at once.
    virtual void waitVsync() = 0;
    // Starts a sound device that plays stereo 16-bit sample frames at RATE, taking them from
    // PULL on its own thread. False when there is none: the kit then plays the DMA on the
    // frame clock; ERROR says why, or is empty when silence is intended (headless).
    virtual bool openAudio(int rate, void (*pull)(int16_t *frames, int count),
                           std::string &error) = 0;
    virtual void closeAudio() = 0;
    // Live controller state of port 0, sampled once per frame.
    virtual void poll(uint16_t &pad, uint32_t &wpad) = 0;
    virtual void rumble(bool on) = 0;
    // The player asked to leave (closed the window).
    virtual bool quitRequested() const { return false; }
    virtual void close() = 0;
};

std::unique_ptr<Backend> makeHeadlessBackend();
std::unique_ptr<Backend> makeSdlBackend(); // in the game program only (backend_sdl.cpp)

struct KitRun {
    HostOptions opts;
    std::unique_ptr<Backend> backend;
    bool backendOpen = false;
    bool testMode = false;
    bool scripted = false;
    InputScript script;
    InputRecorder recorder;
    FILE *trace = nullptr;
    long framesShown = 0;
    bool pictureCopied = false; // a picture was copied since the last vertical sync
    // Buttons of the frame being built (sampled once per frame).
    bool inputSampled = false;
    uint16_t pad = 0;
    uint32_t wpad = 0;
    uint32_t recordedWpad = 0;              // wpad as the input record keeps it
    bool windowClosed = false;              // the player closed the window (or the script says so)
    std::function<unsigned()> buttonSource; // HOST_SetButtonSource
    bool recordCalls = false;
    std::vector<std::string> calls;
    u32 tvMode = VI_NTSC;
    GXRModeObj *mode = nullptr;
    void *shownBuffer = nullptr; // frame buffer handed to VIDEO_SetNextFramebuffer
    int framesSinceClose = 0;    // frames shown since the window was closed
};

KitRun &kit();

// The picture of the frame being built (framesShown + 1) is composed: something will look at
// it (kitChoosePictures). When not, the drawing calls keep their state and the frame counts as
// before, but no pixel is touched. A flag of its own rather than a member of KitRun, as every
// drawing call reads it.
inline bool kitComposing = true;

// Records a kit call by name when the run records calls. The audio interrupt makes calls on
// its own thread, so the record is locked.
void kitRecordCall(const char *name);
#define KIT_CALL(name)                                                                             \
    do {                                                                                           \
        if (kit().recordCalls)                                                                     \
            kitRecordCall(name);                                                                   \
    } while (0)

// Displayed frames a second in the run's TV mode: 50 in PAL, 60 otherwise.
inline int kitFramesPerSecond() {
    return kit().tvMode == VI_PAL ? 50 : 60;
}

// The picture kept for a frame buffer handed out by SYS_AllocateFramebuffer.
HostPicture *kitFrameBuffer(void *fb);
// Opens the backend on the first VIDEO_Configure.
void kitOpenBackend(int width, int height);
// Called by VIDEO_WaitVSync after the backend's wait: counts a shown frame.
void kitFrameShown(HostPicture *shown);
// Decides whether the frame being built is composed (kitComposing).
void kitChoosePictures();
// Plays one frame's worth of the audio DMA when no sound device paces it (kit_audio.cpp).
void kitAudioFrame();
// Closes the sound device and finishes the --audio-out file.
void kitAudioClose();
// Opens the --audio-out file; false with a message when it cannot be written.
bool kitAudioOpenOutput(const std::string &path, std::string &error);
// Leaves as the home button does: the console's shutdown order, then its reboot request.
[[noreturn]] void kitQuitLikeHome();
bool kitWritePng(const std::string &path, const HostPicture &picture, std::string &error);
