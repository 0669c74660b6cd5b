// Graphics output on the host: where logical rectangles land in the picture, blending and draw
// order, textures built once, one golden frame drawn from the game's own tile sets, and the
// --screenshot option of the real program.
#include "game/ball.h"
#include "game/board.h"
#include "game/level.h"
#include "host/frontend.h"
#include "host/testing.h"
#include "res/font.h"
#include "support/gamerun.h"
#include "support/golden.h"
#include "support/tempdir.h"
#include "wii/gamecubegraphic.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Shown {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[(size_t)y * w + x] & 0xFFFFFF; }
};

// Starts the graphics in the given TV mode (again only when the mode changes).
void startGraphics(int tv) {
    static int current = -1;
    HOST_StartHeadlessForTest(tv);
    if (current != tv) {
        gamecubeInitGraphic();
        current = tv;
    }
}

Shown showFrame() {
    gamecubeVsync();
    Shown s;
    EXPECT_TRUE(HOST_ShownPicture(s.w, s.h, s.px));
    return s;
}

// A tile of one texel value. Drawn tiles hold kit textures, so they live for the whole run.
tile_t *solidTile(uint16_t texel, int w = 4, int h = 4) {
    static std::vector<tile_t *> *kept = new std::vector<tile_t *>();
    kept->push_back(new tile_t());
    tile_t *t = kept->back();
    t->name = "solid";
    t->w = (uint16_t)w;
    t->h = (uint16_t)h;
    t->b = (uint16_t *)std::aligned_alloc(32, (size_t)w * h * 2 < 32 ? 32 : (size_t)w * h * 2);
    for (int i = 0; i < w * h; i++)
        t->b[i] = texel;
    return t;
}

// The covered pixels of a logical rectangle: those whose centres lie inside it.
struct Span {
    int first, last; // inclusive, before clipping to the picture
};
Span cover(double from, double to, double centre, double half, int size) {
    double p0 = size / 2.0 + (from - centre) * (size / 2.0) / half;
    double p1 = size / 2.0 + (to - centre) * (size / 2.0) / half;
    // Test data must not put an edge on a pixel centre, where rounding decides.
    EXPECT_GT(std::fabs(p0 - std::floor(p0) - 0.5), 0.02) << from;
    EXPECT_GT(std::fabs(p1 - std::floor(p1) - 0.5), 0.02) << to;
    return {(int)std::ceil(p0 - 0.5), (int)std::ceil(p1 - 0.5) - 1};
}

TEST(GraphicsOutput, LogicalRectanglesLandWhereTheCameraPutsThem) {
    static tile_t *white = solidTile(0xFFFF);
    const int rects[][4] = {{295, 221, 16, 16}, {400, 300, 22, 22}, {37, 113, 5, 3},
                            {0, 0, 9, 10},      {560, 420, 30, 26}, {-20, -20, 40, 40}};
    for (int tv : {VI_NTSC, VI_PAL}) {
        startGraphics(tv);
        int height = tv == VI_PAL ? 528 : 480;
        for (const auto &r : rects) {
            put_image_textured(r[0], r[1], white, 4, r[2], r[3], 0);
            Shown s = showFrame();
            ASSERT_EQ(s.w, 640);
            ASSERT_EQ(s.h, height);
            Span sx = cover(r[0], r[0] + r[2], 295, 299.4716, 640);
            Span sy = cover(r[1], r[1] + r[3], 221, 225.1666, height);
            int wrong = 0;
            for (int y = 0; y < s.h; y++)
                for (int x = 0; x < s.w; x++) {
                    bool inside = x >= sx.first && x <= sx.last && y >= sy.first && y <= sy.last;
                    wrong += s.at(x, y) != (inside ? 0xFFFFFFu : 0u);
                }
            EXPECT_EQ(wrong, 0) << "tv " << tv << " rect " << r[0] << "," << r[1] << " " << r[2]
                                << "x" << r[3];
        }
    }
    startGraphics(VI_NTSC);
}

TEST(GraphicsOutput, EmptyRectanglesAndFarAwayOnesDrawNothing) {
    startGraphics(VI_NTSC);
    static tile_t *white = solidTile(0xFFFF);
    put_image_textured(100, 100, white, 4, 0, 20, 0);
    put_image_textured(100, 100, white, 4, 20, 0, 0);
    put_image_textured(700, 100, white, 4, 20, 20, 0);
    put_image_textured(100, -300, white, 4, 20, 20, 0);
    Shown s = showFrame();
    for (uint32_t p : s.px)
        ASSERT_EQ(p & 0xFFFFFF, 0u);
}

TEST(GraphicsOutput, LaterDrawsBlendOverEarlierOnes) {
    startGraphics(VI_NTSC);
    static tile_t *red = solidTile(0xFC00);
    static tile_t *green = solidTile(0x83E0);
    static tile_t *clear = solidTile(0x0000);
    static tile_t *blueHalf = solidTile(0x400F); // 3-bit alpha 4 of 7
    // Red then green overlapping in the middle; then the other way round, z ignored.
    put_image_textured(100, 100, red, 6, 40, 40, 0);
    put_image_textured(120, 100, green, 4, 40, 40, 0);
    put_image_textured(100, 200, green, 4, 40, 40, 0);
    put_image_textured(120, 200, red, 6, 40, 40, 1);
    // Transparent texels leave the red beneath; translucent ones mix with it.
    put_image_textured(300, 100, red, 4, 40, 40, 0);
    put_image_textured(300, 100, clear, 4, 40, 40, 0);
    put_image_textured(400, 100, red, 4, 40, 40, 0);
    put_image_textured(400, 100, blueHalf, 4, 40, 40, 0);
    Shown s = showFrame();
    auto px = [&](int lx, int ly) {
        return s.at((int)(320 + (lx - 295) * 320 / 299.4716),
                    (int)(240 + (ly - 221) * 240 / 225.1666));
    };
    EXPECT_EQ(px(110, 120), 0xFF0000u);
    EXPECT_EQ(px(130, 120), 0x00FF00u);
    EXPECT_EQ(px(150, 120), 0x00FF00u);
    EXPECT_EQ(px(110, 220), 0x00FF00u);
    EXPECT_EQ(px(130, 220), 0xFF0000u);
    EXPECT_EQ(px(320, 120), 0xFF0000u);
    uint32_t mix = px(420, 120);
    // Alpha 4 of 7 is 146 of 255: blue 146 over red 109.
    EXPECT_NEAR((int)(mix >> 16), 109, 1);
    EXPECT_EQ((mix >> 8) & 0xFF, 0u);
    EXPECT_NEAR((int)(mix & 0xFF), 146, 1);
}

TEST(GraphicsOutput, EveryFrameStartsBlack) {
    startGraphics(VI_NTSC);
    static tile_t *white = solidTile(0xFFFF);
    put_image_textured(0, 0, white, 4, 590, 440, 0);
    Shown full = showFrame();
    EXPECT_EQ(full.at(320, 240), 0xFFFFFFu);
    Shown next = showFrame();
    for (uint32_t p : next.px)
        ASSERT_EQ(p & 0xFFFFFF, 0u);
}

// The filtered fringe around the visible part of a mostly transparent tile is drawn in full:
// against pixman compositing the whole quad, at several scales and with the visible texels
// in the middle and at the edges.
TEST(GraphicsOutput, MostlyTransparentTilesKeepTheirFilteredEdges) {
    startGraphics(VI_NTSC);
    struct Case {
        int bx0, by0, bx1, by1; // opaque white texels, inclusive
        int x, y, w, h;         // logical rectangle
    } cases[] = {{6, 7, 8, 9, 100, 100, 48, 40},  {6, 7, 8, 9, 300, 100, 7, 9},
                 {0, 0, 2, 1, 100, 250, 35, 21},  {13, 12, 15, 15, 300, 250, 16, 16},
                 {5, 0, 5, 15, 450, 100, 60, 30}, {0, 5, 15, 5, 450, 250, 13, 50}};
    static std::vector<tile_t *> tiles;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        if (tiles.size() <= i) {
            tile_t *t = solidTile(0x0000, 16, 16);
            for (int y = c.by0; y <= c.by1; y++)
                for (int x = c.bx0; x <= c.bx1; x++)
                    t->b[getWiiGraphicOffset(x, y, 16)] = 0xFFFF;
            tiles.push_back(t);
        }
        put_image_textured(c.x, c.y, tiles[i], 4, c.w, c.h, 0);
    }
    Shown s = showFrame();

    std::vector<uint32_t> ref(640 * 480, 0xFF000000u);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, 640, 480, ref.data(), 640 * 4);
    for (const Case &c : cases) {
        std::vector<uint32_t> texels(16 * 16, 0);
        for (int y = c.by0; y <= c.by1; y++)
            for (int x = c.bx0; x <= c.bx1; x++)
                texels[y * 16 + x] = 0xFFFFFFFFu;
        pixman_image_t *src =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, 16, 16, texels.data(), 16 * 4);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
        double x0 = 320 + (c.x - 295) * 320 / 299.4716,
               x1 = 320 + (c.x + c.w - 295) * 320 / 299.4716;
        double y0 = 240 + (c.y - 221) * 240 / 225.1666,
               y1 = 240 + (c.y + c.h - 221) * 240 / 225.1666;
        double sx = 16 / (x1 - x0), sy = 16 / (y1 - y0);
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(sx);
        t.matrix[0][2] = pixman_double_to_fixed(-sx * x0);
        t.matrix[1][1] = pixman_double_to_fixed(sy);
        t.matrix[1][2] = pixman_double_to_fixed(-sy * y0);
        pixman_image_set_transform(src, &t);
        int ix0 = (int)std::ceil(x0 - 0.5), iy0 = (int)std::ceil(y0 - 0.5);
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, ix0, iy0, 0, 0, ix0, iy0,
                                 (int)std::ceil(x1 - 0.5) - ix0, (int)std::ceil(y1 - 0.5) - iy0);
        pixman_image_unref(src);
    }
    pixman_image_unref(dst);
    int lit = 0, off = 0;
    for (int i = 0; i < 640 * 480; i++) {
        int got = (int)(s.px[i] & 0xFF), want = (int)(ref[i] & 0xFF);
        lit += want > 0;
        off += std::abs(got - want) > 2;
    }
    EXPECT_GT(lit, 400);
    EXPECT_EQ(off, 0);
}

TEST(GraphicsOutput, ATextureIsBuiltOnTheFirstDrawOnly) {
    startGraphics(VI_NTSC);
    static tile_t *tile = solidTile(0xFC00);
    EXPECT_FALSE(tile->initialized);
    put_image(200, 200, tile, 4, 0);
    Shown first = showFrame();
    EXPECT_TRUE(tile->initialized);
    void *prepared = tile->tex.host;
    // Texels changed after the first draw do not reach the screen.
    for (int i = 0; i < 16; i++)
        tile->b[i] = 0x83E0;
    put_image(200, 200, tile, 4, 0);
    Shown second = showFrame();
    EXPECT_EQ(tile->tex.host, prepared);
    EXPECT_EQ(first.px, second.px);
    EXPECT_EQ(second.at(220, 219), 0xFF0000u);
}

// ---------------------------------------------------------------- golden frame

support::Picture toPicture(const Shown &s) {
    support::Picture picture;
    picture.width = s.w;
    picture.height = s.h;
    picture.rgb.reserve(s.px.size() * 3);
    for (uint32_t p : s.px) {
        picture.rgb.push_back((uint8_t)(p >> 16));
        picture.rgb.push_back((uint8_t)(p >> 8));
        picture.rgb.push_back((uint8_t)p);
    }
    return picture;
}

TEST(GoldenFrame, PlayingFieldBallAnimationsAndFonts) {
    startGraphics(VI_NTSC);
    static tile_t *blocks = load_tiles("resources/blocks.png", 45, 16, 16, 0, 0);
    static Font *large = new Font("resources/beastwars.png", 64, 48, {255, 255, 255, 128}, 0);
    static Font *title = new Font("resources/beastwars.png", 64, 48, {255, 0, 0, 128}, 0);
    static Font *small = new Font("resources/helmet.png", 48, 32, {255, 255, 255, 128}, 1);
    // The class-wide tile sets are loaded once per process, by the board's set-up.
    if (!Board::getFont())
        Board::initialize();
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(Ball::balls, nullptr);
    ASSERT_NE(Ball::explosion, nullptr);
    ASSERT_NE(Ball::zip, nullptr);
    Level level;
    level.setLevelNr(0);
    ASSERT_EQ(level.getWidth(), 20);
    ASSERT_EQ(level.getHeight(), 16);

    // Level 0 at the board position, 22 x 22 cells, row by row.
    const int boardX = 160, boardY = 30, cell = 22;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 20; x++) {
            int code = level.getBlock(x, y);
            ASSERT_LT(code, 45);
            put_image_textured(x * cell + boardX, y * cell + boardY, &blocks[code], 4, cell, cell,
                               0);
        }
    // A ball of each of three colours in its cell size, an explosion and a zip frame as the
    // ball draws them (the cell's 22/16 scale).
    for (int c = 0; c < 3; c++)
        put_image_textured(boardX + 60 + c * 30, boardY + 300, &Ball::balls[c * 3], 5, 11, 11, 1);
    put_image_textured(boardX + 200, boardY + 250, &Ball::explosion[5], 6, 88, 88, 1);
    put_image_textured(boardX + 320, boardY + 280, &Ball::zip[3], 6, 44, 44, 1);
    title->print(10, 380, "Quenora");
    large->print(250, 380, "Level 0");
    small->print(10, 90, "Lives: 15");
    small->print(10, 120, "Destroyed Blocks 42");
    support::compareWithGolden(toPicture(showFrame()), "pictures_frame");
}

// The colour marks can be turned on and off while playing (F6, the page's button): the next
// frame draws the blocks from the marked tiles, with the ball's badge, and the frame after
// turning them off again is the plain one. The badge follows the ball's colour.
TEST(ColourMarks, TurnFromOneFrameToTheNext) {
    startGraphics(VI_NTSC);
    if (!Board::getFont())
        Board::initialize();
    Level level;
    level.setLevelNr(14);
    Board board;
    board.setLevel(&level);
    board.showLevelFinish = 0;
    board.setScreenOffset(160, 30);
    auto frame = [&](bool marks, int colour) {
        hostServices().setFeature(HostServices::Feature::ColourMarks, marks);
        board.ball->setColor(colour);
        board.paint();
        return showFrame();
    };
    auto differing = [](const Shown &a, const Shown &b) {
        long n = 0;
        for (size_t i = 0; i < a.px.size(); i++)
            n += a.at((int)(i % a.w), (int)(i / a.w)) != b.at((int)(i % b.w), (int)(i / b.w));
        return n;
    };
    const Shown plain = frame(false, 0), marked = frame(true, 0), green = frame(true, 3);
    const Shown plainGreen = frame(false, 3), plainAgain = frame(false, 0);
    ASSERT_EQ(marked.px.size(), plain.px.size());
    // Level 14 holds 126 blocks of the nine colours: every one of them changes.
    EXPECT_GT(differing(plain, marked), 126 * 40);
    EXPECT_EQ(differing(plain, plainAgain), 0) << "turned off, the picture is not the plain one";
    // The ball alone is some 11 x 11 pixels; the badge is four cells.
    EXPECT_GT(differing(marked, green), differing(plain, plainGreen) + 4 * 22 * 22 / 2);
}

// ---------------------------------------------------------------- the real program

TEST(Screenshot, HeadlessRunWritesThePictureOfTheAskedFrame) {
    support::TempDir dir;
    for (const char *tv : {"ntsc", "pal"}) {
        std::string shot = std::string("shot-") + tv + ".png";
        std::string args = std::string("--headless --frames 4 --tv ") + tv +
                           " --card-dir card --screenshot 3:" + shot;
        ASSERT_EQ(support::runGame(dir, args).status, 0) << args;
        support::Picture picture;
        ASSERT_TRUE(support::readPng(dir.file(shot), picture)) << tv;
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, std::string(tv) == "pal" ? 528 : 480);
        size_t lit = 0;
        for (uint8_t v : picture.rgb)
            lit += v != 0;
        EXPECT_GT(lit, 1000u) << tv << ": the title screen shows";
    }
}

} // namespace
