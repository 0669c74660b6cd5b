// The cost of composing one playing frame: 320 grid cells at 22 x 22, the ball and 40 glyphs,
// drawn through put_image_textured and shown with gamecubeVsync; beside it a bare pixman loop
// compositing the same quads, the floor any renderer on pixman can reach.
#include "game/ball.h"
#include "game/board.h"
#include "game/level.h"
#include "host/testing.h"
#include "res/font.h"
#include "wii/gamecubegraphic.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Two benchmarks draw one shared scene, built on first use and kept for the rest of the run. The
// first goes through the game's drawing calls and counts the vsync call in its time. The second
// converts the same tiles to pixman images and works out each quad before timing starts, so its
// loop holds only clearing, clipping, transforms and compositing. A change to the layout in
// drawFrame must be repeated in BM_BarePixman, or the two times no longer compare.
const int boardX = 160, boardY = 30, cell = screencell::kWidth; // NTSC: square cells
const char *const statusText = "Lives: 15 Destroyed Blocks 120 ABCDEFGHIJ";

struct Scene {
    tile_t *blocks = nullptr;
    Font *small = nullptr;
    Level level;
    bool ready = false;
};

// Whichever benchmark runs first pays for the set-up, outside its timed loop. The host and
// graphics are started before any image is loaded. Failed loads aren't checked here: the callers
// test the pointers.
Scene &scene() {
    static Scene s;
    if (!s.ready) {
        HOST_StartHeadlessForTest(0);
        gamecubeInitGraphic();
        Ball::initialize();
        s.blocks = load_tiles("resources/blocks.png", 45, 16, 16, 0, 0);
        s.small = new Font("resources/helmet.png", 48, 32, {255, 255, 255, 128}, 1);
        s.level.setLevelNr(0);
        s.ready = true;
    }
    return s;
}

void drawFrame(Scene &s) {
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 20; x++)
            put_image_textured(x * cell + boardX, y * cell + boardY,
                               &s.blocks[s.level.getBlock(x, y)], 4, cell, cell, 0);
    put_image_textured(boardX + 150, boardY + 200, &Ball::balls[3], 5, 11, 11, 1);
    s.small->print(10, 90, statusText); // 40 glyphs
}

void BM_ComposeFrame(benchmark::State &state) {
    Scene &s = scene();
    if (!s.blocks || !Ball::balls || !s.small->font) {
        state.SkipWithError("the built-in images did not load");
        return;
    }
    for (auto _ : state) {
        drawFrame(s);
        gamecubeVsync();
    }
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The same quads straight through pixman: textures prepared once, one transform and one
// composite per quad into a 640 x 480 picture cleared to black each frame.
struct BareQuad {
    pixman_image_t *src;
    int w, h; // texture size
    double x0, y0, x1, y1;
};

// A set top bit means opaque with 5 bits per colour; otherwise 3 bits of alpha and 4 per colour.
// Colours are multiplied by alpha because pixman composites premultiplied pixels: 0x3F00 gives a =
// 3 * 255 / 7 = 109 and r = 255 * 109 / 255 = 109, so 0x6D6D0000.
uint32_t argbOf(uint16_t t) {
    uint32_t a, r, g, b;
    if (t & 0x8000) {
        r = ((t >> 10) & 31) * 255 / 31;
        g = ((t >> 5) & 31) * 255 / 31;
        b = (t & 31) * 255 / 31;
        a = 255;
    } else {
        a = ((t >> 12) & 7) * 255 / 7;
        r = ((t >> 8) & 15) * 17 * a / 255;
        g = ((t >> 4) & 15) * 17 * a / 255;
        b = (t & 15) * 17 * a / 255;
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// The image borrows its pixels from the new entry in store, so store must outlive it.
pixman_image_t *bareTexture(const tile_t &t, std::vector<std::vector<uint32_t>> &store) {
    store.emplace_back((size_t)t.w * t.h);
    std::vector<uint32_t> &px = store.back();
    for (int y = 0; y < t.h; y++)
        for (int x = 0; x < t.w; x++)
            px[(size_t)y * t.w + x] = argbOf(t.b[getWiiGraphicOffset(x, y, t.w)]);
    pixman_image_t *img = pixman_image_create_bits(PIXMAN_a8r8g8b8, t.w, t.h, px.data(), t.w * 4);
    pixman_image_set_filter(img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Bilinear samples at a quad's rim reach past the texture; padding repeats the edge texel
    // there instead of blending in transparency.
    pixman_image_set_repeat(img, PIXMAN_REPEAT_PAD);
    return img;
}

void BM_BarePixman(benchmark::State &state) {
    Scene &s = scene();
    if (!s.blocks || !Ball::balls || !s.small->font) {
        state.SkipWithError("the built-in images did not load");
        return;
    }
    // Maps scene coordinates to picture pixels, with (295, 221) landing on the centre (320, 240).
    // A 22-wide cell at x = 160 spans about 175.75 to 199.25.
    const double kx = 320 / 299.4716, ky = 240 / 225.1666;
    auto px = [&](double x) { return 320 + (x - 295) * kx; };
    auto py = [&](double y) { return 240 + (y - 221) * ky; };
    std::vector<std::vector<uint32_t>> store;
    store.reserve(200);
    std::vector<pixman_image_t *> blockImages, glyphImages;
    for (int i = 0; i < 45; i++)
        blockImages.push_back(bareTexture(s.blocks[i], store));
    for (int i = 0; i < 96; i++)
        glyphImages.push_back(bareTexture(s.small->font[i], store));
    pixman_image_t *ballImage = bareTexture(Ball::balls[3], store);

    std::vector<BareQuad> quads;
    auto add = [&](pixman_image_t *img, const tile_t &t, int x, int y, int w, int h) {
        quads.push_back({img, t.w, t.h, px(x), py(y), px(x + w), py(y + h)});
    };
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 20; x++) {
            int n = s.level.getBlock(x, y);
            add(blockImages[n], s.blocks[n], x * cell + boardX, y * cell + boardY, cell, cell);
        }
    add(ballImage, Ball::balls[3], boardX + 150, boardY + 200, 11, 11);
    int gx = 10;
    for (const char *p = statusText; *p; p++) {
        // The glyph table starts at the space character, so 'L' (76) is glyph 44. Text must stay
        // within codes 32 to 127.
        int g = *p - 32;
        add(glyphImages[g], s.small->font[g], gx, 90, s.small->font[g].w, s.small->font[g].h);
        gx += s.small->charwidth[g];
    }

    std::vector<uint32_t> picture(640 * 480);
    pixman_image_t *target =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, picture.data(), 640 * 4);
    pixman_color_t black = {0, 0, 0, 0xFFFF};
    pixman_rectangle16_t all = {0, 0, 640, 480};
    for (auto _ : state) {
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, target, &black, 1, &all);
        for (const BareQuad &q : quads) {
            // A pixel is covered when its centre lies inside the quad: 175.75 to 199.25 gives
            // columns 176 up to, but not including, 199. The next cell starts at 199, so
            // neighbours neither overlap nor leave a gap.
            int ix0 = std::max(0, (int)std::ceil(q.x0 - 0.5));
            int iy0 = std::max(0, (int)std::ceil(q.y0 - 0.5));
            int ix1 = std::min(640, (int)std::ceil(q.x1 - 0.5));
            int iy1 = std::min(480, (int)std::ceil(q.y1 - 0.5));
            if (ix1 <= ix0 || iy1 <= iy0)
                continue;
            // Pixman's transform runs from picture to texture: texture x = sx * (picture x - x0),
            // with sx about 0.68 for a 16-texel tile over 23.5 pixels.
            double sx = q.w / (q.x1 - q.x0), sy = q.h / (q.y1 - q.y0);
            pixman_transform_t t;
            pixman_transform_init_identity(&t);
            t.matrix[0][0] = pixman_double_to_fixed(sx);
            t.matrix[0][2] = pixman_double_to_fixed(-sx * q.x0);
            t.matrix[1][1] = pixman_double_to_fixed(sy);
            t.matrix[1][2] = pixman_double_to_fixed(-sy * q.y0);
            // The transform is stored in the image, which many cells share, so it is set again
            // before each composite.
            pixman_image_set_transform(q.src, &t);
            // The source origin equals the destination origin, since the transform expects picture
            // coordinates.
            pixman_image_composite32(PIXMAN_OP_OVER, q.src, nullptr, target, ix0, iy0, 0, 0, ix0,
                                     iy0, ix1 - ix0, iy1 - iy0);
        }
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(target);
    for (pixman_image_t *img : blockImages)
        pixman_image_unref(img);
    for (pixman_image_t *img : glyphImages)
        pixman_image_unref(img);
    pixman_image_unref(ballImage);
}
BENCHMARK(BM_BarePixman)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace
