// The console kit's calls as the game uses them, implemented on the host by src/kit/.
// Only the calls the game makes are declared, with the arguments and results it relies on.
// What happens behind them (window, picture composition, scripted pads, card folder) is
// the host's business (port.h) and invisible to the caller.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef float f32;
typedef void *lwp_t;

// ---------------------------------------------------------------- video

// TV modes as VIDEO_GetCurrentTvMode reports them.
enum { VI_NTSC = 0, VI_PAL = 1, VI_MPAL = 2, VI_DEBUG = 3, VI_DEBUG_PAL = 4, VI_EURGB60 = 5 };
// Bit 0 of viTVMode: progressive (non-interlaced) scan.
enum { VI_INTERLACE = 0, VI_NON_INTERLACE = 1 };

typedef struct GXRModeObj {
    u32 viTVMode;
    u16 fbWidth;
    u16 efbHeight;
    u16 xfbHeight;
    u16 viXOrigin;
    u16 viYOrigin;
    u16 viWidth;
    u16 viHeight;
    u32 xfbMode;
    u8 field_rendering;
    u8 aa;
    u8 sample_pattern[12][2];
    u8 vfilter[7];
} GXRModeObj;

extern GXRModeObj TVNtsc480IntDf;
extern GXRModeObj TVPal528IntDf;
extern GXRModeObj TVMpal480IntDf;

// The display format's black (luma 16, neutral chroma).
#define COLOR_BLACK 0x00800080

void VIDEO_Init(void);
u32 VIDEO_GetCurrentTvMode(void);
void VIDEO_Configure(GXRModeObj *rmode);
void VIDEO_ClearFrameBuffer(GXRModeObj *rmode, void *fb, u32 color);
void VIDEO_SetNextFramebuffer(void *fb);
void VIDEO_SetBlack(bool black);
void VIDEO_Flush(void);
void VIDEO_WaitVSync(void);
void *SYS_AllocateFramebuffer(GXRModeObj *rmode);
#define MEM_K0_TO_K1(x) ((void *)(x))

// Text console drawn into a frame buffer; on the host it is standard output.
void CON_Init(void *framebuffer, int xstart, int ystart, int xres, int yres, int stride);

// ---------------------------------------------------------------- graphics processor

typedef struct {
    u8 r, g, b, a;
} GXColor;

// A texture object: the kit keeps the texel pointer, size and format, and its own prepared
// form of the texture (built once, on first use).
typedef struct GXTexObj {
    void *img;
    u16 w, h;
    u8 fmt, wrap_s, wrap_t, mipmap;
    void *host; // kit-owned prepared texture
} GXTexObj;

typedef f32 Mtx[3][4];
typedef f32 Mtx44[4][4];
typedef struct {
    f32 x, y, z;
} guVector;

enum { GX_FALSE = 0, GX_TRUE = 1, GX_DISABLE = 0, GX_ENABLE = 1 };
enum { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };
enum { GX_TF_RGB5A3 = 0x5 };
enum { GX_TEXMAP0 = 0 };
enum { GX_QUADS = 0x80 };
enum { GX_VTXFMT0 = 0 };
enum { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };
enum { GX_PNMTX0 = 0 };
enum { GX_CULL_NONE = 0 };
enum { GX_PF_RGB8_Z24 = 0, GX_PF_RGB565_Z16 = 2, GX_ZC_LINEAR = 0 };
enum { GX_GM_1_0 = 0 };
enum { GX_BM_BLEND = 1, GX_BL_SRCALPHA = 4, GX_BL_INVSRCALPHA = 5, GX_LO_CLEAR = 0 };
enum { GX_LEQUAL = 3 };
enum { GX_VA_POS = 9, GX_VA_CLR0 = 11, GX_VA_TEX0 = 13, GX_INDEX8 = 2, GX_DIRECT = 1 };
enum { GX_POS_XYZ = 1, GX_S16 = 3, GX_F32 = 4, GX_CLR_RGBA = 1, GX_RGBA8 = 5, GX_TEX_ST = 1 };
enum { GX_TEXCOORD0 = 0, GX_TG_MTX2x4 = 1, GX_TG_TEX0 = 4, GX_IDENTITY = 60 };
enum { GX_TEVSTAGE0 = 0, GX_MODULATE = 0, GX_COLOR0A0 = 4 };

void GX_Init(void *base, u32 size);
void GX_SetCopyClear(GXColor color, u32 zvalue);
void GX_SetViewport(f32 xorig, f32 yorig, f32 wd, f32 ht, f32 nearz, f32 farz);
f32 GX_GetYScaleFactor(u16 efbHeight, u16 xfbHeight);
u32 GX_SetDispCopyYScale(f32 yscale);
void GX_SetScissor(u32 xorigin, u32 yorigin, u32 wd, u32 ht);
void GX_SetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht);
void GX_SetDispCopyDst(u16 wd, u16 ht);
void GX_SetCopyFilter(u8 aa, u8 sample_pattern[12][2], u8 vf, u8 vfilter[7]);
void GX_SetFieldMode(u8 field_mode, u8 half_aspect_ratio);
void GX_SetPixelFmt(u8 pix_fmt, u8 z_fmt);
void GX_SetCullMode(u8 mode);
void GX_CopyDisp(void *dest, u8 clear);
void GX_SetDispCopyGamma(u8 gamma);
void GX_SetBlendMode(u8 type, u8 src_fact, u8 dst_fact, u8 op);
void GX_SetZMode(u8 enable, u8 func, u8 update_enable);
void GX_SetColorUpdate(u8 enable);
void GX_LoadProjectionMtx(Mtx44 mt, u8 type);
void GX_LoadPosMtxImm(Mtx mt, u32 pnidx);
void GX_ClearVtxDesc(void);
void GX_SetVtxDesc(u8 attr, u8 type);
void GX_SetVtxAttrFmt(u8 vtxfmt, u32 vtxattr, u32 comptype, u32 compsize, u32 frac);
void GX_SetArray(u32 attr, void *ptr, u8 stride);
void GX_SetNumChans(u8 num);
void GX_SetNumTexGens(u32 nr);
void GX_SetTexCoordGen(u16 texcoord, u32 tgen_typ, u32 tgen_src, u32 mtxsrc);
void GX_InvalidateTexAll(void);
void GX_InvVtxCache(void);
void GX_SetTevOp(u8 tevstage, u8 mode);
void GX_SetTevOrder(u8 tevstage, u8 texcoord, u32 texmap, u8 color);
void GX_InitTexObj(GXTexObj *obj, void *img_ptr, u16 wd, u16 ht, u8 fmt, u8 wrap_s, u8 wrap_t,
                   u8 mipmap);
void GX_LoadTexObj(GXTexObj *obj, u8 mapid);
void GX_Begin(u8 primitive, u8 vtxfmt, u16 vtxcnt);
void GX_Position1x8(u8 index);
void GX_Color1x8(u8 index);
void GX_TexCoord2f32(f32 s, f32 t);
void GX_End(void);
void GX_DrawDone(void);
void GX_Flush(void);

void guPerspective(Mtx44 mt, f32 fovy, f32 aspect, f32 n, f32 f);
void guLookAt(Mtx mt, guVector *camPos, guVector *camUp, guVector *target);
void guMtxIdentity(Mtx mt);
void guMtxTransApply(Mtx src, Mtx dst, f32 xT, f32 yT, f32 zT);
void guMtxConcat(Mtx a, Mtx b, Mtx ab);

void DCFlushRange(void *startaddress, u32 len);

// ---------------------------------------------------------------- controllers

#define PAD_BUTTON_LEFT 0x0001
#define PAD_BUTTON_RIGHT 0x0002
#define PAD_BUTTON_DOWN 0x0004
#define PAD_BUTTON_UP 0x0008
#define PAD_TRIGGER_Z 0x0010
#define PAD_TRIGGER_R 0x0020
#define PAD_TRIGGER_L 0x0040
#define PAD_BUTTON_A 0x0100
#define PAD_BUTTON_B 0x0200
#define PAD_BUTTON_X 0x0400
#define PAD_BUTTON_Y 0x0800
#define PAD_BUTTON_START 0x1000

#define WPAD_BUTTON_2 0x0001
#define WPAD_BUTTON_1 0x0002
#define WPAD_BUTTON_B 0x0004
#define WPAD_BUTTON_A 0x0008
#define WPAD_BUTTON_MINUS 0x0010
#define WPAD_BUTTON_HOME 0x0080
#define WPAD_BUTTON_LEFT 0x0100
#define WPAD_BUTTON_RIGHT 0x0200
#define WPAD_BUTTON_DOWN 0x0400
#define WPAD_BUTTON_UP 0x0800
#define WPAD_BUTTON_PLUS 0x1000

u32 PAD_Init(void);
u32 PAD_ScanPads(void);
u16 PAD_ButtonsHeld(int pad);
s32 WPAD_Init(void);
s32 WPAD_SetSleepTime(u32 seconds);
s32 WPAD_ScanPads(void);
u32 WPAD_ButtonsHeld(int chan);
s32 WPAD_Rumble(s32 chan, int status);
s32 WPAD_Shutdown(void);

// ---------------------------------------------------------------- audio

// 48 kHz and 32 kHz output, as AUDIO_SetDSPSampleRate takes them.
enum { AI_SAMPLERATE_32KHZ = 0, AI_SAMPLERATE_48KHZ = 1 };
// Called once per block the DMA has played (the audio interrupt). On the host it runs on the
// sound device's thread, or on the main thread when the frame clock paces the DMA.
typedef void (*AIDCallback)(void);
void AUDIO_Init(u8 *stack);
void AUDIO_SetDSPSampleRate(u8 rate);
void AUDIO_SetStreamVolLeft(u8 vol);
void AUDIO_SetStreamVolRight(u8 vol);
AIDCallback AUDIO_RegisterDMACallback(AIDCallback callback);
// The block's address is an integer as wide as a pointer (32 bits on the console). The DMA
// plays the block as 16-bit stereo; the host takes a copy here, so later writes to the
// memory do not reach what is playing.
void AUDIO_InitDMA(uintptr_t startaddr, u32 len);
void AUDIO_StartDMA(void);
void AUDIO_StopDMA(void);

// ---------------------------------------------------------------- memory card

#define CARD_SLOTA 0
#define CARD_SLOTB 1
#define CARD_ERROR_READY 0
#define CARD_ERROR_NOCARD -3
#define CARD_ERROR_NOFILE -4
#define CARD_ERROR_IOERROR -5
#define CARD_ERROR_EXIST -7
#define CARD_ERROR_NOENT -8
#define CARD_ERROR_INSSPACE -9
#define CARD_ERROR_BROKEN -6
#define CARD_ERROR_FATAL_ERROR -128

typedef void (*cardcallback)(s32 chn, s32 result);

typedef struct card_file {
    s32 chn;
    s32 filenum;
    s32 offset;
    s32 len;
    u16 iblock;
} card_file;

s32 CARD_Init(const char *gamecode, const char *company);
s32 CARD_Mount(s32 chn, void *workarea, cardcallback detach_cb);
s32 CARD_Unmount(s32 chn);
s32 CARD_GetSectorSize(s32 chn, u32 *sector_size);
s32 CARD_Create(s32 chn, const char *filename, u32 size, card_file *file);
s32 CARD_Open(s32 chn, const char *filename, card_file *file);
s32 CARD_Read(card_file *file, void *buffer, u32 len, u32 offset);
s32 CARD_Write(card_file *file, void *buffer, u32 len, u32 offset);
s32 CARD_Close(card_file *file);

// ---------------------------------------------------------------- threads, system

// Runs ENTRY(ARG) on a thread of its own. On the host the stack and the priority are the host
// system's; usleep comes from the C library.
s32 LWP_CreateThread(lwp_t *thethread, void *(*entry)(void *), void *arg, void *stackbase,
                     u32 stack_size, u8 prio);

void SYS_PreMain(void);
s32 __IOS_ShutdownSubsystems(void);
s32 IOS_Open(const char *filepath, u32 mode);
s32 IOS_Ioctl(s32 fd, s32 ioctl, void *buffer_in, s32 len_in, void *buffer_io, s32 len_io);
s32 IOS_Close(s32 fd);
// The system-state device, and its request to reboot the console at once.
#define STM_IMMEDIATE_DEVICE "/dev/stm/immediate"
#define IOCTL_STM_HOTRESET 0x2001
u32 kit_cpu_isr_disable(void);
#define _CPU_ISR_Disable(level) ((level) = kit_cpu_isr_disable())

// The program loader's return stub; on the console it sits at 0x80001800.
typedef void (*loader_stub_t)(void);
extern const loader_stub_t LOADER_RETURN_STUB;

// ---------------------------------------------------------------- standard files

#include <cstdio>
// The standard file open through the kit's devices: a name under "host:" is a file of the
// host folder (--host-dir); any other name is opened as it is.
FILE *kit_fopen(const char *path, const char *mode);
