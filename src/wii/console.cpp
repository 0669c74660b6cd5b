#include "console.h"

#include "gamecubegraphic.h"
#include "gamecubepad.h"
#include "host/services.h"
#include "kit/ogc.h"
#include "texture.h"

#include <cstdio>
#include <vector>

static void (*flipHook)(void) = nullptr;

void setFlipHook(void (*hook)(void)) {
    // One slot: a new hook replaces the old one, and null turns it off.
    flipHook = hook;
}

void game_showBadge(const tile_t *badge, int x, int y, int w, int h) {
    // The tile's texels as ARGB, made again only when the badge changes.
    static const tile_t *shown = nullptr;
    static std::vector<uint32_t> argb;
    if (!badge || !badge->b) {
        shown = nullptr;
        hostServices().showingBadge(nullptr, 0, 0, 0, 0, 0, 0);
        return;
    }
    if (badge != shown) {
        shown = badge;
        argb.assign((size_t)badge->w * badge->h, 0);
        for (int ty = 0; ty < badge->h; ty++)
            for (int tx = 0; tx < badge->w; tx++) {
                // 4 x 4 blocks, row by row, each block's texels row by row.
                const size_t block = (size_t)(ty / 4) * (badge->w / 4) + (size_t)(tx / 4);
                const rgb_color_t c = getRGBColor(badge->b[block * 16 + (ty % 4) * 4 + tx % 4]);
                argb[(size_t)ty * badge->w + tx] =
                    (uint32_t)c.a << 24 | (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
            }
    }
    hostServices().showingBadge(argb.data(), badge->w, badge->h, x, y, w, h);
}

void __crtmain(void) {
    // On the host the C++ runtime has already run the static constructors.
    SYS_PreMain();
    // A closed window leaves the way the home button does.
    hostServices().setLeave(game_exit);
    if (hostServices().hasFeature(HostServices::Feature::Editor))
        main_editor(0, nullptr);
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
    // Cleared once the DMA has been stopped, so no callback stays registered while the rest closes
    // down.
    AUDIO_RegisterDMACallback(nullptr);
    exitController();
    __IOS_ShutdownSubsystems();
    u32 level;
    // Interrupts stay off from here, since the saved level is discarded; this function is for
    // leaving, not for pausing.
    _CPU_ISR_Disable(level);
    (void)level;
}

static void (*beforeExit)(void) = nullptr;

void game_setBeforeExit(void (*hook)(void)) {
    beforeExit = hook;
}

void game_exit(void) {
    if (void (*hook)(void) = beforeExit) {
        // Emptied before the call, so a hook that itself reaches game_exit is not run a second
        // time.
        beforeExit = nullptr;
        hook();
    }
    // Follows the hook, which can therefore still use what is closed here.
    game_shutdown();
    s32 fd = IOS_Open(STM_IMMEDIATE_DEVICE, 0);
    IOS_Ioctl(fd, IOCTL_STM_HOTRESET, nullptr, 0, nullptr, 0);
    IOS_Close(fd);
}
