// The graphics processor on the host: the matrix helpers, the vertex path for textured quads
// and the picture composed with pixman.
//
// A quad's four vertices are transformed like the console does (position matrix, projection,
// viewport); the rectangle they span is filled with the whole texture stretched over it,
// bilinear with the edges clamped, blended source-over onto the drawing picture. Textures are
// converted from RGB5A3 texels once, when their texture object is initialised; what is learnt
// then (fully opaque, fully transparent, where the visible texels lie) lets each quad touch
// only the pixels it can change, with the same result as compositing the whole rectangle.
//
// A frame whose picture nothing looks at (kitComposing is false) is not composed: the calls
// keep their state (matrices, viewport, texture, clear colour), but vertices are not
// projected, quads not drawn and pictures neither copied nor cleared. The display copy still
// counts as a copied picture, so frames are counted as before. A composed frame comes out as
// if every frame had been: the game clears the drawing picture with each display copy (the
// clear skipped is still owed), and copies each frame into the buffer it then shows.
#include "kit_internal.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct GxState {
    KitPicture efb; // the drawing picture
    uint32_t clearColor = 0xFF000000u;
    float viewport[6] = {0, 0, 640, 480, 0, 1};
    Mtx44 proj = {};
    Mtx pos = {};
    const s16 *posArray = nullptr;
    u8 posStride = 6;
    GXTexObj *texture = nullptr;
    // The quad being submitted.
    int vertex = 0;
    float vx[4] = {}, vy[4] = {};
    bool inQuad = false;
    pixman_image_t *target = nullptr;
};

// A plain object rather than a function's static: every drawing call reaches it, and the
// guard a function's static checks on each call costs as much as the simplest of them.
GxState state;

inline GxState &gx() {
    return state;
}

void ensureEfb(int w, int h) {
    GxState &g = gx();
    if (g.efb.width == w && g.efb.height == h)
        return;
    g.efb.width = w;
    g.efb.height = h;
    g.efb.pixels.assign((size_t)w * h, g.clearColor);
    g.efb.fillOwed = false; // cleared just now, with the colour of now
    if (g.target)
        pixman_image_unref(g.target);
    g.target = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, g.efb.pixels.data(), w * 4);
}

// RGB5A3 texel to premultiplied 0xAARRGGBB, with the channel widening the hardware does.
uint32_t texelToArgb(uint16_t t) {
    uint32_t a, r, g, b;
    if (t & 0x8000) {
        r = (t >> 10) & 31;
        g = (t >> 5) & 31;
        b = t & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 3) | (g >> 2);
        b = (b << 3) | (b >> 2);
        a = 255;
    } else {
        uint32_t a3 = (t >> 12) & 7;
        a = (a3 << 5) | (a3 << 2) | (a3 >> 1);
        r = ((t >> 8) & 15) * 17;
        g = ((t >> 4) & 15) * 17;
        b = (t & 15) * 17;
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A texture prepared for pixman. Fully opaque textures are handed over as x8r8g8b8, so that
// pixman turns source-over into a plain copy; the box of texels that are not fully
// transparent limits the pixels a quad has to touch.
struct HostTexture {
    std::vector<uint32_t> pixels;
    pixman_image_t *image = nullptr;
    bool empty = true; // every texel fully transparent: drawing it changes nothing
    int boxX0 = 0, boxY0 = 0, boxX1 = -1, boxY1 = -1; // inclusive, in texels
};

// The destination span [lo, hi) that can receive something from texels first..last of a
// texture of `size` texels stretched over [p0, p1). A bilinear sample at texture coordinate u
// reads the texels around u - 0.5; one texel of margin covers the fixed-point rounding.
// Texels at the texture's edge reach every pixel beyond it through the clamping.
void limitSpan(int first, int last, int size, double p0, double p1, int &lo, int &hi) {
    double scale = (p1 - p0) / size;
    if (first > 0)
        lo = std::max(lo, (int)std::floor(p0 + (first - 1.5) * scale - 0.5));
    if (last < size - 1)
        hi = std::min(hi, (int)std::ceil(p0 + (last + 2.5) * scale - 0.5) + 1);
}

// Applies the current position matrix, projection and viewport to a vertex.
void project(float x, float y, float z, float &px, float &py) {
    GxState &g = gx();
    float ex = g.pos[0][0] * x + g.pos[0][1] * y + g.pos[0][2] * z + g.pos[0][3];
    float ey = g.pos[1][0] * x + g.pos[1][1] * y + g.pos[1][2] * z + g.pos[1][3];
    float ez = g.pos[2][0] * x + g.pos[2][1] * y + g.pos[2][2] * z + g.pos[2][3];
    float cx = g.proj[0][0] * ex + g.proj[0][1] * ey + g.proj[0][2] * ez + g.proj[0][3];
    float cy = g.proj[1][0] * ex + g.proj[1][1] * ey + g.proj[1][2] * ez + g.proj[1][3];
    float cw = g.proj[3][0] * ex + g.proj[3][1] * ey + g.proj[3][2] * ez + g.proj[3][3];
    if (cw == 0)
        cw = 1e-6f;
    float nx = cx / cw, ny = cy / cw;
    px = g.viewport[0] + (nx + 1) * 0.5f * g.viewport[2];
    py = g.viewport[1] + (1 - ny) * 0.5f * g.viewport[3];
}

void drawQuad() {
    GxState &g = gx();
    if (!g.texture || !g.texture->host || !g.target)
        return;
    HostTexture *tex = (HostTexture *)g.texture->host;
    if (tex->empty)
        return;
    float x0 = std::min({g.vx[0], g.vx[1], g.vx[2], g.vx[3]});
    float x1 = std::max({g.vx[0], g.vx[1], g.vx[2], g.vx[3]});
    float y0 = std::min({g.vy[0], g.vy[1], g.vy[2], g.vy[3]});
    float y1 = std::max({g.vy[0], g.vy[1], g.vy[2], g.vy[3]});
    if (x1 - x0 <= 0 || y1 - y0 <= 0)
        return;
    // Pixels whose centres lie inside the rectangle are covered.
    int ix0 = std::max(0, (int)std::ceil(x0 - 0.5f));
    int iy0 = std::max(0, (int)std::ceil(y0 - 0.5f));
    int ix1 = std::min(g.efb.width, (int)std::ceil(x1 - 0.5f));
    int iy1 = std::min(g.efb.height, (int)std::ceil(y1 - 0.5f));
    limitSpan(tex->boxX0, tex->boxX1, g.texture->w, x0, x1, ix0, ix1);
    limitSpan(tex->boxY0, tex->boxY1, g.texture->h, y0, y1, iy0, iy1);
    if (ix1 <= ix0 || iy1 <= iy0)
        return;
    g.efb.settle();
    double sx = g.texture->w / (double)(x1 - x0);
    double sy = g.texture->h / (double)(y1 - y0);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(sx);
    t.matrix[0][2] = pixman_double_to_fixed(-sx * x0);
    t.matrix[1][1] = pixman_double_to_fixed(sy);
    t.matrix[1][2] = pixman_double_to_fixed(-sy * y0);
    pixman_image_set_transform(tex->image, &t);
    pixman_image_composite32(PIXMAN_OP_OVER, tex->image, nullptr, g.target, ix0, iy0, 0, 0, ix0,
                             iy0, ix1 - ix0, iy1 - iy0);
}

} // namespace

void GX_Init(void *, u32) {
    KIT_CALL("GX_Init");
    KitState &k = kit();
    if (k.mode)
        ensureEfb(k.mode->fbWidth, k.mode->efbHeight);
}

void GX_SetCopyClear(GXColor c, u32) {
    KIT_CALL("GX_SetCopyClear");
    gx().clearColor = 0xFF000000u | (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
}

void GX_SetViewport(f32 x, f32 y, f32 w, f32 h, f32 n, f32 f) {
    float *v = gx().viewport;
    v[0] = x;
    v[1] = y;
    v[2] = w;
    v[3] = h;
    v[4] = n;
    v[5] = f;
    ensureEfb((int)w, (int)h);
}

f32 GX_GetYScaleFactor(u16 efbHeight, u16 xfbHeight) {
    return (f32)xfbHeight / (f32)efbHeight;
}
u32 GX_SetDispCopyYScale(f32 yscale) {
    return (u32)(gx().efb.height * yscale);
}
void GX_SetScissor(u32, u32, u32, u32) {}
void GX_SetDispCopySrc(u16, u16, u16, u16) {}
void GX_SetDispCopyDst(u16, u16) {}
void GX_SetCopyFilter(u8, u8[12][2], u8, u8[7]) {}
void GX_SetFieldMode(u8, u8) {}
void GX_SetPixelFmt(u8, u8) {}
void GX_SetCullMode(u8) {}
void GX_SetDispCopyGamma(u8) {}
void GX_SetBlendMode(u8, u8, u8, u8) {}
void GX_SetZMode(u8, u8, u8) {}
void GX_SetColorUpdate(u8) {}
void GX_ClearVtxDesc(void) {}
void GX_SetVtxDesc(u8, u8) {}
void GX_SetVtxAttrFmt(u8, u32, u32, u32, u32) {}
void GX_SetNumChans(u8) {}
void GX_SetNumTexGens(u32) {}
void GX_SetTexCoordGen(u16, u32, u32, u32) {}
void GX_InvalidateTexAll(void) {}
void GX_InvVtxCache(void) {}
void GX_SetTevOp(u8, u8) {}
void GX_SetTevOrder(u8, u8, u32, u8) {}
void GX_DrawDone(void) {}

void GX_Flush(void) {
    KIT_CALL("GX_Flush");
}

void GX_CopyDisp(void *dest, u8 clear) {
    GxState &g = gx();
    KitState &k = kit();
    KitPicture *fb = kitFrameBuffer(dest);
    if (fb)
        k.pictureCopied = true;
    if (fb && kitComposing) {
        g.efb.settle();
        if (clear && fb->width == g.efb.width && fb->height == g.efb.height && g.target) {
            // Same size and cleared afterwards: the pictures trade places instead of copying,
            // and the drawing picture takes over the frame buffer's old pixels to clear.
            fb->pixels.swap(g.efb.pixels);
            fb->fillOwed = false;
            pixman_image_unref(g.target);
            g.target = pixman_image_create_bits(PIXMAN_x8r8g8b8, g.efb.width, g.efb.height,
                                                g.efb.pixels.data(), g.efb.width * 4);
        } else {
            // The display copy scales the drawing picture's lines onto the frame buffer's.
            fb->settle();
            for (int y = 0; y < fb->height && g.efb.height > 0; y++) {
                int sy = std::min(g.efb.height - 1, y * g.efb.height / fb->height);
                int w = std::min(fb->width, g.efb.width);
                std::memcpy(&fb->pixels[(size_t)y * fb->width],
                            &g.efb.pixels[(size_t)sy * g.efb.width], (size_t)w * 4);
            }
        }
    }
    // Done when the drawing picture is next drawn on or copied.
    if (clear)
        g.efb.oweFill(g.clearColor);
}

void GX_LoadProjectionMtx(Mtx44 mt, u8) {
    std::memcpy(gx().proj, mt, sizeof(Mtx44));
}
void GX_LoadPosMtxImm(Mtx mt, u32) {
    std::memcpy(gx().pos, mt, sizeof(Mtx));
}

void GX_SetArray(u32 attr, void *ptr, u8 stride) {
    if (attr == GX_VA_POS) {
        gx().posArray = (const s16 *)ptr;
        gx().posStride = stride;
    }
}

void GX_InitTexObj(GXTexObj *obj, void *img, u16 w, u16 h, u8 fmt, u8 ws, u8 wt, u8 mip) {
    obj->img = img;
    obj->w = w;
    obj->h = h;
    obj->fmt = fmt;
    obj->wrap_s = ws;
    obj->wrap_t = wt;
    obj->mipmap = mip;
    HostTexture *tex = (HostTexture *)obj->host;
    if (!tex) {
        tex = new HostTexture();
        obj->host = tex;
    }
    if (tex->image) {
        pixman_image_unref(tex->image);
        tex->image = nullptr;
    }
    tex->pixels.assign((size_t)w * h, 0);
    const uint16_t *texels = (const uint16_t *)img;
    bool opaque = true;
    tex->empty = true;
    tex->boxX0 = w;
    tex->boxY0 = h;
    tex->boxX1 = tex->boxY1 = -1;
    // Texels lie in 4 x 4 blocks, block rows of the texture's width.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            size_t idx = (((size_t)(x & ~3) + (y & 3) + (size_t)w * (y >> 2)) << 2) + (x & 3);
            uint32_t argb = texelToArgb(texels[idx]);
            tex->pixels[(size_t)y * w + x] = argb;
            opaque = opaque && (argb >> 24) == 0xFF;
            if (argb >> 24) {
                tex->empty = false;
                tex->boxX0 = std::min(tex->boxX0, x);
                tex->boxX1 = std::max(tex->boxX1, x);
                tex->boxY0 = std::min(tex->boxY0, y);
                tex->boxY1 = std::max(tex->boxY1, y);
            }
        }
    tex->image = pixman_image_create_bits(opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, w, h,
                                          tex->pixels.data(), w * 4);
    pixman_image_set_filter(tex->image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(tex->image, PIXMAN_REPEAT_PAD);
}

void GX_LoadTexObj(GXTexObj *obj, u8) {
    gx().texture = obj;
}

void GX_Begin(u8 primitive, u8, u16 count) {
    GxState &g = gx();
    // Outside a quad the vertex calls return at once: a frame not composed draws nothing.
    g.inQuad = kitComposing && primitive == GX_QUADS && count == 4;
    g.vertex = 0;
}

void GX_Position1x8(u8 index) {
    GxState &g = gx();
    if (!g.inQuad || !g.posArray || g.vertex >= 4)
        return;
    const s16 *p = (const s16 *)((const char *)g.posArray + (size_t)index * g.posStride);
    project(p[0], p[1], p[2], g.vx[g.vertex], g.vy[g.vertex]);
    g.vertex++;
}

void GX_Color1x8(u8) {}
void GX_TexCoord2f32(f32, f32) {}

void GX_End(void) {
    GxState &g = gx();
    if (g.inQuad && g.vertex == 4)
        drawQuad();
    g.inQuad = false;
}

// ---------------------------------------------------------------- matrix helpers

void guMtxIdentity(Mtx mt) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++)
            mt[i][j] = i == j ? 1.0f : 0.0f;
}

// The game makes these calls for every quad it draws, composed or not, so they work on whole
// rows of four: fewer instructions, and each row is read back in the size it was written,
// which the processor forwards from its stores without waiting. The sums are formed in the
// order of the formulas element by element, so the results are the same.
namespace {

typedef f32 Row __attribute__((vector_size(16)));

inline Row loadRow(const f32 *p) {
    Row r;
    std::memcpy(&r, p, sizeof r);
    return r;
}

inline void storeRow(f32 *p, Row r) {
    std::memcpy(p, &r, sizeof r);
}

// Row R of a matrix with D added to its last element (the translation).
inline Row movedRow(Row r, f32 d) {
    r[3] += d;
    return r;
}

// Row R of a matrix times the matrix of rows B0, B1, B2 (and the row 0 0 0 1 below them).
inline Row productRow(const f32 *r, Row b0, Row b1, Row b2) {
    Row p = r[0] * b0 + r[1] * b1 + r[2] * b2;
    p[3] += r[3];
    return p;
}

} // namespace

void guMtxTransApply(Mtx src, Mtx dst, f32 x, f32 y, f32 z) {
    // Each row is read before it is written: SRC and DST may be the same matrix.
    storeRow(dst[0], movedRow(loadRow(src[0]), x));
    storeRow(dst[1], movedRow(loadRow(src[1]), y));
    storeRow(dst[2], movedRow(loadRow(src[2]), z));
}

void guMtxConcat(Mtx a, Mtx b, Mtx ab) {
    // B is read whole first and each row of A before that row of AB is written: AB may be A
    // or B.
    const Row b0 = loadRow(b[0]), b1 = loadRow(b[1]), b2 = loadRow(b[2]);
    storeRow(ab[0], productRow(a[0], b0, b1, b2));
    storeRow(ab[1], productRow(a[1], b0, b1, b2));
    storeRow(ab[2], productRow(a[2], b0, b1, b2));
}

void guPerspective(Mtx44 mt, f32 fovy, f32 aspect, f32 n, f32 f) {
    float angle = fovy * 0.5f * 3.14159265358979f / 180.0f;
    float cot = 1.0f / std::tan(angle);
    std::memset(mt, 0, sizeof(Mtx44));
    mt[0][0] = cot / aspect;
    mt[1][1] = cot;
    float tmp = 1.0f / (f - n);
    mt[2][2] = -n * tmp;
    mt[2][3] = -(f * n) * tmp;
    mt[3][2] = -1.0f;
}

void guLookAt(Mtx mt, guVector *pos, guVector *up, guVector *target) {
    // Camera looks along -z of its own frame.
    float lx = pos->x - target->x, ly = pos->y - target->y, lz = pos->z - target->z;
    float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    lx /= ll;
    ly /= ll;
    lz /= ll;
    float rx = up->y * lz - up->z * ly, ry = up->z * lx - up->x * lz, rz = up->x * ly - up->y * lx;
    float rl = std::sqrt(rx * rx + ry * ry + rz * rz);
    rx /= rl;
    ry /= rl;
    rz /= rl;
    float ux = ly * rz - lz * ry, uy = lz * rx - lx * rz, uz = lx * ry - ly * rx;
    mt[0][0] = rx;
    mt[0][1] = ry;
    mt[0][2] = rz;
    mt[0][3] = -(pos->x * rx + pos->y * ry + pos->z * rz);
    mt[1][0] = ux;
    mt[1][1] = uy;
    mt[1][2] = uz;
    mt[1][3] = -(pos->x * ux + pos->y * uy + pos->z * uz);
    mt[2][0] = lx;
    mt[2][1] = ly;
    mt[2][2] = lz;
    mt[2][3] = -(pos->x * lx + pos->y * ly + pos->z * lz);
}
