// Bitmap fonts: advance widths measured from the marker colours, recolouring, drawing text.
#include "host/testing.h"
#include "pictures_support.h"
#include "res/font.h"
#include "res/rom.h"
#include "support/hostdir.h"
#include "wii/gamecubegraphic.h"
#include "wii/texture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace pictures;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Alpha 128 already gives an opaque texel: getNativeColor turns these two into 0xFFFF and 0xFC00,
// the values the stroke checks below compare with.
const rgb_color_t white = {255, 255, 255, 128};
const rgb_color_t red = {255, 0, 0, 128};

// Fonts own their tiles for the rest of the run; undrawn ones are released by the tests.
void release(Font *f) {
    // The tile array is null when the image could not be loaded; then only the Font object is left
    // to delete. Otherwise the texels of each tile go first, since the array holds the pointers to
    // them.
    if (f->font) {
        for (int i = 0; i < 96; i++)
            std::free(f->font[i].b);
        std::free(f->font);
    }
    delete f;
}

// Opens and closes the resource just to learn whether it is there, so that a missing image fails
// under its own name before any Font is built from it.
bool builtIn(const char *name) {
    rom_stream_t *fd = rom_open(name, "rb");
    if (fd)
        rom_close(fd);
    return fd != nullptr;
}

// Advance widths of characters 32 to 127.
const int largeWidths[96] = {
    18, 7,  6,  18, 27, 21, 18, 3,  13, 13, 18, 18, 3,  18, 3,  21, 20, 7,  20, 20, 17, 17, 17, 19,
    20, 16, 3,  3,  18, 18, 18, 27, 26, 22, 27, 26, 26, 23, 23, 21, 21, 9,  21, 19, 20, 27, 21, 26,
    27, 26, 25, 27, 24, 21, 21, 27, 21, 21, 23, 13, 21, 13, 18, 18, 3,  22, 27, 26, 26, 23, 23, 21,
    21, 9,  21, 19, 20, 27, 21, 26, 27, 26, 25, 27, 24, 21, 21, 27, 21, 21, 23, 17, 9,  17, 18, 0};
// Entry i belongs to character i + 32, so 'A' (65) is entry 33: 22 wide in the large font, 9 here.
// Entries 62 and 94, '^' and '~', are 0, which means their tiles must come out entirely blank.
const int smallWidths[96] = {
    5, 4,  6,  8,  9, 13, 9, 3,  5,  5, 5,  10, 3,  6, 3, 6,  8,  8, 8, 8,  8, 8,  8,  8,
    8, 8,  4,  4,  9, 10, 9, 8,  16, 9, 10, 10, 10, 9, 8, 11, 10, 3, 7, 10, 8, 12, 10, 11,
    9, 11, 10, 10, 8, 10, 9, 13, 9,  9, 9,  5,  4,  5, 0, 9,  1,  8, 9, 8,  8, 8,  5,  8,
    8, 4,  3,  8,  4, 12, 8, 8,  9,  9, 6,  8,  5,  8, 7, 11, 8,  8, 7, 5,  4, 5,  0,  1};

// The second image is measured with useWhite set, the first without it. In the last loop x starts
// at the expected width, so for a character of width 0 every texel is checked.
TEST(Fonts, BuiltInFontsMeasureTheirTables) {
    struct Case {
        const char *image;
        int w, h, useWhite;
        const int *widths;
    } cases[] = {{"resources/beastwars.png", 64, 48, 0, largeWidths},
                 {"resources/helmet.png", 48, 32, 1, smallWidths}};
    for (const Case &c : cases) {
        ASSERT_TRUE(builtIn(c.image)) << c.image;
        Font *f = new Font(c.image, c.w, c.h, white, c.useWhite);
        ASSERT_NE(f->font, nullptr) << c.image;
        for (int i = 0; i < 96; i++)
            EXPECT_EQ(f->charwidth[i], c.widths[i]) << c.image << " character " << i + 32;
        // Nothing of a glyph survives right of its width.
        for (int i = 0; i < 96; i++)
            for (int y = 0; y < f->font[i].h; y++)
                for (int x = c.widths[i]; x < f->font[i].w; x++)
                    ASSERT_EQ(texelAt(f->font[i], x, y), 0x0000) << c.image << " " << i;
        release(f);
    }
}

// Both fonts read the same image with the same cell size and marker rule; only the text colour
// differs. A texel that is 0xFFFF in the white font must be 0xFC00 in the red one, and all others
// must be equal.
TEST(Fonts, RedAndWhiteFontsShareWidthsAndDifferOnlyInStrokes) {
    ASSERT_TRUE(builtIn("resources/beastwars.png"));
    Font *w = new Font("resources/beastwars.png", 64, 48, white, 0);
    Font *r = new Font("resources/beastwars.png", 64, 48, red, 0);
    ASSERT_NE(w->font, nullptr);
    ASSERT_NE(r->font, nullptr);
    int strokes = 0;
    for (int i = 0; i < 96; i++) {
        EXPECT_EQ(w->charwidth[i], r->charwidth[i]) << i;
        // Texels are compared in storage order, without coordinates, which works because both
        // tiles have the same size and so the same block layout.
        for (int n = 0; n < 64 * 48; n++) {
            uint16_t tw = w->font[i].b[n], tr = r->font[i].b[n];
            if (tw == 0xFFFF) {
                ASSERT_EQ(tr, 0xFC00) << "glyph " << i;
                strokes++;
            } else {
                ASSERT_EQ(tr, tw) << "glyph " << i;
            }
        }
    }
    // Guards against a comparison that passes on empty glyphs: at least 1921 stroke texels must
    // have been seen, an average of about 20 per character.
    EXPECT_GT(strokes, 96 * 20);
    release(w);
    release(r);
}

// A font image of 96 cells of 8 x 4 pixels (16 x 6 cells), yellow except where a glyph is
// painted: top rows carry the width markers.
const uint32_t Y = 0xFFFFFF00, M = 0xFFFF00FF, W = 0xFFFFFFFF, G = 0xFF00C000, T = 0x00000000;

// Builds a 128 x 24 sheet in memory and writes it as glyphs.png into a host directory, where Font
// finds it by its bare name. Each painted glyph stands for one case of the width or clearing
// rules.
class FixtureFont : public testing::Test {
  protected:
    void SetUp() override {
        // Cells left unpainted stay yellow from x = 0 on, so their width is 0.
        px.assign(128 * 24, Y);
        // Glyph 0 (space): magenta up to x = 3.
        paint(0, 0, {M, M, M, Y});
        // Glyph 1: white at x = 1, yellow at x = 5.
        paint(1, 0, {M, W, M, M, M, Y});
        // Glyph 2: yellow at x = 0, a stroke below.
        paint(2, 0, {Y});
        paint(2, 2, {W, W, W});
        // Glyph 3: no marker at all in its top row.
        paint(3, 0, {M, M, M, M, M, M, M, M});
        paint(3, 1, {W, W});
        // Glyph 4: width 6; strokes, a green pixel, a transparent one, white beyond the width.
        paint(4, 0, {M, M, M, M, M, M, Y});
        paint(4, 1, {M, W, G, T, W, M, Y, W});
        // Glyph 95 (character 127): width 7.
        paint(95, 0, {M, M, M, M, M, M, M, Y});
        // Written with an alpha channel, so that the transparent pixel of glyph 4 keeps its zero
        // alpha in the file.
        ASSERT_TRUE(writePixels(dir.file("glyphs.png"), 128, 24, px, true));
    }
    // Writes colours rightwards from the left edge of a cell. Glyph 95 at row 0 starts at x = 15 *
    // 8 = 120, y = 5 * 4 = 20. A cell has room for eight colours; a longer list would run into the
    // next one.
    void paint(int glyph, int row, std::initializer_list<uint32_t> colours) {
        int x = glyph % 16 * 8, y = glyph / 16 * 4 + row;
        for (uint32_t c : colours)
            px[(size_t)y * 128 + x++] = c;
    }
    support::HostDir dir;
    // Kept after SetUp so that a derived fixture can paint more glyphs over the sheet and write it
    // again.
    std::vector<uint32_t> px;
};

// Yellow ends a glyph in both fonts, white only with useWhite: glyph 1 has white at 1 and yellow
// at 5, giving 1 or 5. A top row without a marker, as in glyph 3, gives 0.
TEST_F(FixtureFont, WidthsComeFromTheFirstMarkerOfTheTopRow) {
    Font *plain = new Font("glyphs.png", 8, 4, white, 0);
    Font *marked = new Font("glyphs.png", 8, 4, white, 1);
    ASSERT_NE(plain->font, nullptr);
    const int cases[][3] = {// glyph, width, width with useWhite
                            {0, 3, 3}, {1, 5, 1}, {2, 0, 0}, {3, 0, 0}, {4, 6, 6}, {95, 7, 7}};
    for (const auto &c : cases) {
        EXPECT_EQ(plain->charwidth[c[0]], c[1]) << c[0];
        EXPECT_EQ(marked->charwidth[c[0]], c[2]) << c[0];
    }
    EXPECT_EQ(plain->charwidth[5], 0) << "an unpainted cell is all marker";
    release(plain);
    release(marked);
}

TEST_F(FixtureFont, MarkersAndBackgroundAreClearedAndStrokesRecoloured) {
    Font *f = new Font("glyphs.png", 8, 4, {0, 0, 255, 128}, 0);
    ASSERT_NE(f->font, nullptr);
    const tile_t &g4 = f->font[4];
    const uint16_t blue = 0x801F;
    // Glyph 4, row 1, pixel by pixel: magenta and yellow are cleared, the white at x = 1 and 4
    // turns blue, green keeps its colour, and the white at x = 7 vanishes because it lies beyond
    // width 6.
    const uint16_t row1[8] = {0, blue, getNativeColor({0, 0xC0, 0, 128}), 0x0000, blue, 0, 0, 0};
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(texelAt(g4, x, 1), row1[x]) << x;
    for (int x = 0; x < 8; x++) {
        // The top row held only markers and the bottom row only yellow background, so neither may
        // leave a texel.
        EXPECT_EQ(texelAt(g4, x, 0), 0x0000) << "top row " << x;
        EXPECT_EQ(texelAt(g4, x, 3), 0x0000) << "bottom row " << x;
    }
    // Width 0: the whole glyph goes, strokes included.
    for (int n = 0; n < 8 * 4; n++) {
        EXPECT_EQ(f->font[2].b[n], 0x0000);
        EXPECT_EQ(f->font[3].b[n], 0x0000);
    }
    release(f);
}

// Output is captured before the constructor runs, because the messages are printed there. The
// failed font must still be usable: putc returns 0 and print returns normally.
TEST(Fonts, UnloadableImageLeavesAnEmptyFont) {
    CaptureStdout();
    Font *f = new Font("fonts/none.png", 8, 4, white, 0);
    EXPECT_EQ(GetCapturedStdout(),
              "Error: Cannot load file \"fonts/none.png\".\nFailed to load font.\n");
    EXPECT_EQ(f->font, nullptr);
    for (int i = 0; i < 96; i++)
        ASSERT_EQ(f->charwidth[i], 0);
    EXPECT_EQ(f->putc(10, 10, 'A'), 0);
    f->print(10, 10, "ABC");
    release(f);
}

// Drawing: characters outside 32..127 are the space; print advances by each width.
class FontDrawing : public FixtureFont {
  protected:
    // The base set-up must run first, since it fills the sheet that is painted over here. Graphics
    // and font are static and made once; later tests reuse the font although their own directory
    // is a new one.
    void SetUp() override {
        FixtureFont::SetUp();
        HOST_StartHeadlessForTest(0);
        HOST_SetHostDir(dir.path());
        static bool started = false;
        if (!started) {
            gamecubeInitGraphic();
            started = true;
        }
        // Drawn tiles keep kit textures: the font stays for the run.
        static Font *shared = nullptr;
        if (!shared) {
            // Visible glyphs: white strokes painted over the whole of each glyph's width.
            for (int g : {1, 33, 34})
                for (int row = 1; row < 4; row++)
                    for (int x = 0; x < 8; x++)
                        px[(size_t)(g / 16 * 4 + row) * 128 + g % 16 * 8 + x] = W;
            // 'A' is 65 - 32 = glyph 33. The marker row is separate from the white rows 1 to 3,
            // whose pixels beyond the width are cleared on loading.
            paint(33, 0, {M, M, M, M, Y});       // 'A', width 4
            paint(34, 0, {M, M, M, M, M, M, Y}); // 'B', width 6
            ASSERT_TRUE(writePixels(dir.file("glyphs.png"), 128, 24, px, true));
            shared = new Font("glyphs.png", 8, 4, white, 0);
        }
        font = shared;
        ASSERT_NE(font->font, nullptr);
    }
    // Draws, ends the frame, then reads the picture back; the picture is only complete after
    // gamecubeVsync. Each call yields a frame of its own, so results can be compared whole.
    std::vector<uint32_t> frame(void (*draw)(Font *)) {
        draw(font);
        gamecubeVsync();
        int w, h;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(HOST_ShownPicture(w, h, pixels));
        return pixels;
    }
    // Points to the shared font, so the fixture must not release it.
    Font *font = nullptr;
};

// Codes below 32, above 127 and negative ones all give the space's advance of 3, while 127 is
// still a glyph of its own, with width 7.
TEST_F(FontDrawing, PutcMapsCodesToGlyphsAndReturnsTheAdvance) {
    const int cases[][2] = {{' ', 3}, {10, 3}, {31, 3}, {200, 3}, {-5, 3}, {'A', 4}, {127, 7}};
    for (const auto &c : cases)
        EXPECT_EQ(font->putc(100, 100, c[0]), c[1]) << c[0];
    // Ends the frame, so that the glyphs drawn here do not show up in a later test's picture.
    gamecubeVsync();
    EXPECT_EQ(font->getCharWidth('B'), 6);
}

TEST_F(FontDrawing, PrintDrawsGlyphAfterGlyphWithoutSpacingOrLineBreaks) {
    std::vector<uint32_t> printed = frame([](Font *f) { f->print(100, 100, "A\nB"); });
    // The newline counts as a space: 'A' at 100, the space at 104, 'B' at 107, all on the same
    // line.
    std::vector<uint32_t> byHand = frame([](Font *f) {
        int x = 100;
        x += f->putc(x, 100, 'A');
        x += f->putc(x, 100, ' ');
        f->putc(x, 100, 'B');
    });
    EXPECT_EQ(printed, byHand);
    // An empty string must leave the frame black. The inequality also shows that the two equal
    // pictures above were not both blank.
    std::vector<uint32_t> blank = frame([](Font *f) { f->print(100, 100, ""); });
    EXPECT_NE(printed, blank);
    for (uint32_t p : blank)
        ASSERT_EQ(p, 0xFF000000u);
}

} // namespace
