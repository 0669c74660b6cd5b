#include "console.h"

#include "gamecubegraphic.h"
#include "gamecubepad.h"
#include "host/services.h"
#include "kit/ogc.h"

#include <cstdio>

static void (*flipHook)(void) = nullptr;

void setFlipHook(void (*hook)(void)) {
    flipHook = hook;
}

int game_startLevel(void) {
    return HOST_StartLevel();
}

bool game_traceWanted(void) {
    return HOST_TraceWanted();
}

void game_traceLine(const char *line) {
    HOST_TraceLine(line);
}

void game_setWaitWork(void (*work)(void)) {
    HOST_SetWaitWork(work);
}

void game_showingLevel(int level) {
    HOST_ShowingLevel(level);
}

int game_frameNumber(void) {
    return HOST_FramesShown() + 1;
}

bool game_colourMarks(void) {
    return HOST_ColourMarks();
}

void game_setRouteCheck(bool (*hasRoute)(int level)) {
    HOST_SetRouteCheck(hasRoute);
}

bool game_watchAsked(void) {
    return HOST_WatchAsked();
}

bool game_beginWatch(const std::string &route, long first) {
    return HOST_BeginWatch(route, first);
}

bool game_watching(void) {
    return HOST_Watching();
}

void game_endWatch(void) {
    HOST_EndWatch();
}

void __crtmain(void) {
    // On the host the C++ runtime has already run the static constructors.
    SYS_PreMain();
    // A closed window leaves the way the home button does.
    HOST_SetLeave(game_exit);
    main_game(0, nullptr);
}

void game_setup(void) {
    gamecubeInitGraphic();
    std::printf("Started quenora\n");
    CARD_Init("QNRA", "00");
}

void flip_buffers(void) {
    if (flipHook)
        flipHook();
    gamecubeVsync();
}

void game_shutdown(void) {
    GX_Flush();
    AUDIO_StopDMA();
    AUDIO_RegisterDMACallback(nullptr);
    exitController();
    __IOS_ShutdownSubsystems();
    u32 level;
    _CPU_ISR_Disable(level);
    (void)level;
}

void game_exit(void) {
    game_shutdown();
    s32 fd = IOS_Open(STM_IMMEDIATE_DEVICE, 0);
    IOS_Ioctl(fd, IOCTL_STM_HOTRESET, nullptr, 0, nullptr, 0);
    IOS_Close(fd);
}
