#include "gamecubegraphic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

GXRModeObj *vmode = nullptr;

namespace {

void *xfb[2] = {nullptr, nullptr};
int whichfb = 0;
tile_t *last_tile = nullptr;

// Six opaque white colours; every vertex uses entry 0, so texels reach the screen unchanged.
alignas(32) u8 colors[24] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A ring of 512 vertex slots of 32 values; a quad uses the first 12 of its slot.
alignas(32) s16 positions[16384];
int counter = 0;

Mtx v;
struct camera {
    guVector pos;
    guVector up;
    guVector view;
};
camera cam = {{200.0f, -150.0f, 290.0f}, {0.0f, 1.0f, 0.0f}, {200.0f, -150.0f, -291.0f}};
// The perspective (vertical angle in degrees, aspect) and the plane of the quads before it.
constexpr float kFieldOfView = 60.0f, kAspect = 1.33f, kPlaneZ = -100.0f;

const u32 fifoSize = 0x40000;
void *gp_fifo = nullptr;

// Quads are placed so that logical (295, 221) is the picture's centre.
const int offsetX = 95;
const int offsetY = 71;

void draw_init() {
    GX_ClearVtxDesc();
    GX_SetVtxDesc(GX_VA_POS, GX_INDEX8);
    GX_SetVtxDesc(GX_VA_CLR0, GX_INDEX8);
    GX_SetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GX_SetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GX_SetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GX_SetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GX_SetArray(GX_VA_CLR0, colors, 4 * sizeof(u8));
    GX_SetNumTexGens(1);
    GX_SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GX_InvalidateTexAll();
}

void draw_vert(u8 pos, u8 c, f32 s, f32 t) {
    GX_Position1x8(pos);
    GX_Color1x8(c);
    GX_TexCoord2f32(s, t);
}

// The camera's view of the quads' plane, 100 units in front of it: the same for every quad of
// a frame, so it is worked out once when the frame begins.
Mtx squareView;

void draw_square() {
    GX_LoadPosMtxImm(squareView, GX_PNMTX0);
}

void preparePaint() {
    guLookAt(v, &cam.pos, &cam.up, &cam.view);
    Mtx m;
    guMtxIdentity(m);
    guMtxTransApply(m, m, 0, 0, kPlaneZ);
    guMtxConcat(v, m, squareView);
    GX_SetViewport(0, 0, vmode->fbWidth, vmode->efbHeight, 0, 1);
    GX_InvVtxCache();
    GX_InvalidateTexAll();
    GX_SetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GX_SetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GX_SetNumChans(1);
}

} // namespace

void gamecubeInitGraphic(void) {
    VIDEO_Init();
    switch (VIDEO_GetCurrentTvMode()) {
    case VI_PAL:
        vmode = &TVPal528IntDf;
        break;
    case VI_MPAL:
        vmode = &TVMpal480IntDf;
        break;
    default:
        vmode = &TVNtsc480IntDf;
        break;
    }
    VIDEO_Configure(vmode);
    // One pair of display buffers per render mode, kept for the run: a second start-up in a
    // mode already used (tests switching TV modes) takes its buffers back.
    static void *modeBuffers[3][2] = {};
    int m = vmode == &TVPal528IntDf ? 1 : (vmode == &TVMpal480IntDf ? 2 : 0);
    if (!modeBuffers[m][0]) {
        modeBuffers[m][0] = MEM_K0_TO_K1(SYS_AllocateFramebuffer(vmode));
        modeBuffers[m][1] = MEM_K0_TO_K1(SYS_AllocateFramebuffer(vmode));
    }
    xfb[0] = modeBuffers[m][0];
    xfb[1] = modeBuffers[m][1];
    CON_Init(xfb[0], 20, 64, vmode->fbWidth, vmode->xfbHeight, vmode->fbWidth * 2);
    VIDEO_ClearFrameBuffer(vmode, xfb[0], COLOR_BLACK);
    VIDEO_ClearFrameBuffer(vmode, xfb[1], COLOR_BLACK);
    VIDEO_SetNextFramebuffer(xfb[whichfb]);
    VIDEO_SetBlack(false);
    VIDEO_Flush();
    VIDEO_WaitVSync();
    if (vmode->viTVMode & VI_NON_INTERLACE)
        VIDEO_WaitVSync();
    whichfb ^= 1;

    std::printf("When you can read this and game doesn't start, then the graphic interrupt is "
                "lost.\n");

    // Set up once; a second start-up (tests switching TV modes) reuses it.
    if (!gp_fifo)
        gp_fifo = MEM_K0_TO_K1(std::aligned_alloc(32, fifoSize));
    if (!gp_fifo) {
        // Nothing can be drawn without it: stop here rather than write through a null.
        std::printf("Error: out of memory for the graphics command buffer.\n");
        std::exit(EXIT_FAILURE);
    }
    std::memset(gp_fifo, 0, fifoSize);
    GX_Init(gp_fifo, fifoSize);

    GXColor background = {0, 0, 0, 0xff};
    GX_SetCopyClear(background, 0x00ffffff);

    GX_SetViewport(0, 0, vmode->fbWidth, vmode->efbHeight, 0, 1);
    f32 yscale = GX_GetYScaleFactor(vmode->efbHeight, vmode->xfbHeight);
    u32 xfbHeight = GX_SetDispCopyYScale(yscale);
    GX_SetScissor(0, 0, vmode->fbWidth, vmode->efbHeight);
    GX_SetDispCopySrc(0, 0, vmode->fbWidth, vmode->efbHeight);
    GX_SetDispCopyDst(vmode->fbWidth, (u16)xfbHeight);
    GX_SetCopyFilter(vmode->aa, vmode->sample_pattern, GX_TRUE, vmode->vfilter);
    GX_SetFieldMode(vmode->field_rendering,
                    (vmode->viHeight == 2 * vmode->xfbHeight) ? GX_ENABLE : GX_DISABLE);
    if (vmode->aa)
        GX_SetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    else
        GX_SetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GX_SetCullMode(GX_CULL_NONE);
    GX_CopyDisp(xfb[whichfb], GX_TRUE);
    GX_SetDispCopyGamma(GX_GM_1_0);
    GX_SetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);

    Mtx44 perspective;
    guPerspective(perspective, kFieldOfView, kAspect, 10.0f, 1000.0f);
    GX_LoadProjectionMtx(perspective, GX_PERSPECTIVE);

    draw_init();
    preparePaint();
}

namespace {

// The projection's scale: pixels a unit across and down, on the quads' plane, as the perspective
// shows it over the viewport.
void pixelsPerUnit(float &sx, float &sy) {
    const float distance = cam.pos.z - kPlaneZ;
    const float halfHeight = distance * std::tan(kFieldOfView * 0.5f * 3.14159265f / 180.0f);
    sx = vmode->fbWidth * 0.5f / (halfHeight * kAspect);
    sy = vmode->efbHeight * 0.5f / halfHeight;
}

} // namespace

void logical_to_screen(int x, int y, int *px, int *py) {
    float sx, sy;
    pixelsPerUnit(sx, sy);
    *px = (int)std::lround(vmode->fbWidth * 0.5f + (x - offsetX - cam.pos.x) * sx);
    *py = (int)std::lround(vmode->efbHeight * 0.5f - (offsetY - y - cam.pos.y) * sy);
}

void screen_to_logical(int px, int py, int *x, int *y) {
    float sx, sy;
    pixelsPerUnit(sx, sy);
    *x = (int)std::lround((px - vmode->fbWidth * 0.5f) / sx + cam.pos.x + offsetX);
    *y = (int)std::lround(offsetY - cam.pos.y - (vmode->efbHeight * 0.5f - py) / sy);
}

void put_image_textured(int x, int y, tile_t *tile, int z, int w, int h, int alpha) {
    (void)z;
    (void)alpha;
    s16 *slot = &positions[counter * 32];
    counter++;
    if (counter > 511)
        counter = 0;
    slot[0] = (s16)(x - offsetX);
    slot[1] = (s16)(offsetY - y);
    slot[2] = 0;
    slot[3] = (s16)(x + w - offsetX);
    slot[4] = (s16)(offsetY - y);
    slot[5] = 0;
    slot[6] = (s16)(x + w - offsetX);
    slot[7] = (s16)(offsetY - y - h);
    slot[8] = 0;
    slot[9] = (s16)(x - offsetX);
    slot[10] = (s16)(offsetY - y - h);
    slot[11] = 0;
    DCFlushRange(slot, 24);
    GX_SetArray(GX_VA_POS, slot, 3 * sizeof(s16));

    if (tile != last_tile) {
        if (!tile->initialized) {
            DCFlushRange(tile->b, (u32)tile->w * tile->h * 2);
            GX_InitTexObj(&tile->tex, tile->b, tile->w, tile->h, GX_TF_RGB5A3, GX_CLAMP, GX_CLAMP,
                          GX_FALSE);
            tile->initialized = true;
        }
        last_tile = tile;
    }
    GX_LoadTexObj(&tile->tex, GX_TEXMAP0);

    draw_square();
    GX_Begin(GX_QUADS, GX_VTXFMT0, 4);
    draw_vert(0, 0, 0.0f, 0.0f);
    draw_vert(1, 0, 1.0f, 0.0f);
    draw_vert(2, 0, 1.0f, 1.0f);
    draw_vert(3, 0, 0.0f, 1.0f);
    GX_End();
}

void put_image(int x, int y, tile_t *tile, int z, int alpha) {
    put_image_textured(x, y, tile, z, tile->w, tile->h, alpha);
}

void gamecubePaint(void) {
    GX_DrawDone();
    GX_SetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GX_SetColorUpdate(GX_TRUE);
    GX_CopyDisp(xfb[whichfb], GX_TRUE);
    GX_Flush();
    VIDEO_SetNextFramebuffer(xfb[whichfb]);
    VIDEO_WaitVSync();
    whichfb ^= 1;
    last_tile = nullptr;
}

void gamecubeVsync(void) {
    gamecubePaint();
    preparePaint();
}

uint32_t getWiiGraphicOffset(uint32_t x, uint32_t y, uint32_t width) {
    return (((x & ~3u) + (y & 3u) + width * (y >> 2)) << 2) + (x & 3u);
}
