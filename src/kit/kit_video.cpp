// Video interface, frame buffers and text console on the host.
#include "kit_internal.h"

#include <cstdio>
#include <map>

// The three render modes: 640 wide, interlaced, no anti-aliasing, the usual sample pattern
// and vertical filter.
#define KIT_SAMPLES                                                                                \
    {                                                                                              \
        {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {  \
            6, 6                                                                                   \
        }                                                                                          \
    }
#define KIT_VFILTER                                                                                \
    { 8, 8, 10, 12, 10, 8, 8 }

GXRModeObj TVNtsc480IntDf = {0, 640, 480, 480, 40, 0, 640, 480, 0, 0, 0, KIT_SAMPLES, KIT_VFILTER};
GXRModeObj TVPal528IntDf = {4, 640, 528, 528, 40, 23, 640, 528, 0, 0, 0, KIT_SAMPLES, KIT_VFILTER};
GXRModeObj TVMpal480IntDf = {8, 640, 480, 480, 40, 0, 640, 480, 0, 0, 0, KIT_SAMPLES, KIT_VFILTER};

static std::map<void *, KitPicture> &frameBuffers() {
    static std::map<void *, KitPicture> fbs;
    return fbs;
}

KitPicture *kitFrameBuffer(void *fb) {
    auto it = frameBuffers().find(fb);
    return it == frameBuffers().end() ? nullptr : &it->second;
}

void VIDEO_Init(void) {
    KIT_CALL("VIDEO_Init");
}

u32 VIDEO_GetCurrentTvMode(void) {
    KIT_CALL("VIDEO_GetCurrentTvMode");
    return port().tvMode();
}

void VIDEO_Configure(GXRModeObj *rmode) {
    KIT_CALL("VIDEO_Configure");
    kit().mode = rmode;
    port().openVideo(rmode->fbWidth, rmode->xfbHeight);
}

void *SYS_AllocateFramebuffer(GXRModeObj *rmode) {
    KIT_CALL("SYS_AllocateFramebuffer");
    // The handle is a small heap block; the picture itself is kept by the kit.
    void *handle = new char[1];
    KitPicture &p = frameBuffers()[handle];
    p.width = rmode->fbWidth;
    p.height = rmode->xfbHeight;
    p.pixels.assign((size_t)p.width * p.height, 0xFF000000u);
    return handle;
}

void VIDEO_ClearFrameBuffer(GXRModeObj *, void *fb, u32) {
    KIT_CALL("VIDEO_ClearFrameBuffer");
    if (KitPicture *p = kitFrameBuffer(fb))
        p->oweFill(0xFF000000u);
}

void VIDEO_SetNextFramebuffer(void *fb) {
    KIT_CALL("VIDEO_SetNextFramebuffer");
    kit().shownBuffer = fb;
}

void VIDEO_SetBlack(bool) {
    KIT_CALL("VIDEO_SetBlack");
}
void VIDEO_Flush(void) {
    KIT_CALL("VIDEO_Flush");
}

void VIDEO_WaitVSync(void) {
    KIT_CALL("VIDEO_WaitVSync");
    KitState &k = kit();
    KitPicture *shown = kitFrameBuffer(k.shownBuffer);
    // A frame nobody looks at may keep owing its clear.
    if (shown && kitComposing)
        shown->settle();
    port().present(shown);
    // Only a vertical sync that follows a new picture ends a displayed frame.
    if (k.pictureCopied) {
        k.pictureCopied = false;
        // A frame in which the game read no controller still has buttons held: the host
        // records them, and a window handles its events every frame.
        const bool gameRead = k.inputSampled;
        kitSampleInput();
        kitAudioFrame();
        k.inputSampled = false;
        port().frameShown(shown, gameRead);
        kitComposing = port().composeNextFrame();
    }
}

KitPicture *kitShownPicture() {
    return kitFrameBuffer(kit().shownBuffer);
}

void CON_Init(void *, int, int, int, int, int) {
    // The text console is standard output; lines appear as they are printed.
    KIT_CALL("CON_Init");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void DCFlushRange(void *, u32) {}
