// Image decoding and tile cutting: PNG and BMP files into texels, images into tile sets, with
// the messages of every refusal.
#include "pictures_support.h"
#include "res/bmpreader.h"
#include "res/pngloader.h"
#include "res/rom.h"
#include "res/tiles.h"
#include "support/hostdir.h"
#include "wii/gamecubegraphic.h"
#include "wii/texture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace pictures;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Owns one decoded image. loadPng returns a malloc'd buffer and fills in the sizes, and the
// destructor frees it. load stores over the pointer without freeing, so an object takes one
// successful load; after a failure it holds null and can be used again. A copy would free the same
// buffer twice.
struct Decoded {
    uint16_t *texels = nullptr;
    uint16_t w = 0, h = 0, depth = 0;
    ~Decoded() { std::free(texels); }
    bool load(const char *name) {
        texels = (uint16_t *)loadPng(name, &w, &h, &depth);
        return texels != nullptr;
    }
    // Texels are stored in blocks, not in plain rows, so a pixel is found through its block
    // offset. Nothing checks x and y against w and h: the odd-size test reads the padding this
    // way.
    uint16_t at(int x, int y) const { return texels[getWiiGraphicOffset(x, y, findPowerOf2(w))]; }
};

// A texel is RGB5A3. With bit 15 set it is opaque with 5 bits per colour; otherwise bits 12 to 14
// hold the alpha and each colour has 4 bits. So 0x4135 gives 4, the key 0x0F0F gives 0 and 0xFC1F
// gives 8.
int texelAlpha(uint16_t t) {
    return (t & 0x8000) ? 8 : (t >> 12) & 7;
} // 8: opaque

// ---------------------------------------------------------------- PNG

TEST(PngDecoding, BlocksImageIsOpaqueApartFromTheKey) {
    Decoded d;
    ASSERT_TRUE(d.load("resources/blocks.png"));
    EXPECT_EQ(d.w, 160);
    EXPECT_EQ(d.h, 160);
    EXPECT_EQ(d.depth, 3);
    // With ten 16-pixel cells to a row, cell 45 is column 5 of row 4. The 3 added each way lands
    // inside the cell, at pixel (83, 67).
    EXPECT_EQ(d.at(5 * 16 + 3, 4 * 16 + 3), 0x0F0F) << "cell 45 is filled with the key colour";
    EXPECT_EQ(d.at(159, 159), 0x0F0F);
    // Walks the buffer in storage order, since position does not matter here. 160 is a multiple of
    // 4 both ways, so the blocks hold no padding texels that would fail the check.
    for (int i = 0; i < 160 * 160; i++)
        ASSERT_TRUE(d.texels[i] == 0x0F0F || (d.texels[i] & 0x8000)) << i;
}

TEST(PngDecoding, BallsImageKeepsItsAlphaChannel) {
    Decoded d;
    ASSERT_TRUE(d.load("resources/balls.png"));
    EXPECT_EQ(d.w, 160);
    EXPECT_EQ(d.h, 64);
    EXPECT_EQ(d.depth, 4);
    // Against libpng's own plain reading of the file.
    std::string file = support::builtinBytes("resources/balls.png");
    // The order is fixed by libpng: version before the read begins, format after it, because
    // beginning the read fills in the file's own format. The buffer size follows from the format,
    // here 160 * 64 * 4 = 40960 bytes.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size()));
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    int transparent = 0, opaque = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 160; x++) {
            // Pixels with an alpha between 1 and 254 are passed over; the scale test below covers
            // those. A fully transparent pixel has only its alpha compared, not its colour.
            const uint8_t *p = &rgba[(y * 160 + x) * 4];
            uint16_t t = d.at(x, y);
            if (p[3] == 0) {
                ASSERT_EQ(texelAlpha(t), 0) << x << "," << y;
                transparent++;
            } else if (p[3] == 255) {
                ASSERT_EQ(texelAlpha(t), 8) << x << "," << y;
                ASSERT_TRUE(colorCmp(t, {p[0], p[1], p[2], 255})) << x << "," << y;
                opaque++;
            }
        }
    // The counts keep the loop from passing without having compared much: at least 271 opaque
    // pixels, and more than 5120 of the 10240 transparent.
    EXPECT_GT(opaque, 9 * 30) << "nine balls";
    EXPECT_GT(transparent, 160 * 64 / 2);
}

TEST(PngDecoding, AlphaScaleAndMagentaKey) {
    // Files are written through dir and then loaded by bare name, so dir has to stay in scope
    // until the last load.
    support::HostDir dir;
    // Alpha bytes and the texel alpha they give (8 = opaque).
    const int alphas[][2] = {{0, 0},   {1, 0},   {2, 0},   {34, 1},
                             {128, 4}, {222, 6}, {224, 8}, {255, 8}};
    std::vector<uint32_t> px;
    // Pixels are 0xAARRGGBB. The cast comes before the shift because 255 << 24 does not fit a
    // signed int.
    for (const auto &a : alphas)
        px.push_back((uint32_t)a[0] << 24 | 0x123456);
    ASSERT_TRUE(writePixels(dir.file("alpha.png"), 8, 1, px, true));
    Decoded d;
    ASSERT_TRUE(d.load("alpha.png"));
    EXPECT_EQ(d.depth, 4);
    // The steps are not even: byte 222 still gives 6, while 224 already counts as opaque.
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(texelAlpha(d.at(i, 0)), alphas[i][1]) << "alpha byte " << alphas[i][0];
    // Reads as alpha 4, then red 1, green 3, blue 5: the upper four bits of 0x12, 0x34 and 0x56.
    EXPECT_EQ(d.at(4, 0), 0x4135) << "alpha 128 is 65 of 128";

    // Without an alpha channel only exact magenta is transparent.
    ASSERT_TRUE(
        writePixels(dir.file("key.png"), 4, 1, {0xFF00FF, 0xFF00FE, 0xFE00FF, 0xFFFFFF}, false));
    // The key has to be tested on the 8-bit colour. Cut to 5 bits, 0xFE and 0xFF both become 31,
    // so the two near-magentas give 0xFC1F, just as an opaque magenta would, and could no longer
    // be told from the key.
    Decoded k;
    ASSERT_TRUE(k.load("key.png"));
    EXPECT_EQ(k.depth, 3);
    EXPECT_EQ(k.at(0, 0), 0x0F0F);
    EXPECT_EQ(k.at(1, 0), 0xFC1F);
    EXPECT_EQ(k.at(2, 0), 0xFC1F);
    EXPECT_EQ(k.at(3, 0), 0xFFFF);
}

TEST(PngDecoding, OtherColourTypesAreExpandedToEightBitRgb) {
    support::HostDir dir;
    // Grey, grey with alpha, 16-bit RGB, a 2-bit palette with a transparent entry.
    ASSERT_TRUE(writePng(dir.file("grey.png"), 4, 1, PNG_COLOR_TYPE_GRAY, 8, {{0, 128, 255, 8}}));
    ASSERT_TRUE(writePng(dir.file("greya.png"), 4, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8,
                         {{255, 255, 255, 0, 0, 128, 64, 255}}));
    ASSERT_TRUE(writePng(dir.file("deep.png"), 4, 1, PNG_COLOR_TYPE_RGB, 16,
                         {{0xFF, 0xFF, 0, 0, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0,    0,    0, 0, 0,    0,    0x12, 0x34, 0,    0,    0,    0}}));
    // The byte 0x1B is 00 01 10 11 in bits, one index per pixel. The alpha list is shorter than
    // the palette; PNG makes the entries it leaves out opaque, so only entry 1, green, is
    // transparent.
    ASSERT_TRUE(writePng(dir.file("palette.png"), 4, 1, PNG_COLOR_TYPE_PALETTE, 2,
                         {{0x1B}}, // indices 0, 1, 2, 3
                         {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}}, {255, 0}));
    // Opaque texels keep the upper 5 bits of each colour: grey 128 becomes 16 three times, 0xC210,
    // and the 16-bit red 0x1234 is first cut to 0x12, then to 2, giving 0x8800. The palette's
    // transparent entry makes that image depth 4, so its magenta stays opaque as 0xFC1F instead of
    // becoming the key.
    struct Case {
        const char *name;
        int depth;
        uint16_t texels[4];
    } cases[] = {
        {"grey.png", 3, {0x8000, 0xC210, 0xFFFF, 0x8421}},
        {"greya.png", 4, {0xFFFF, 0x0FFF, 0x4000, 0xA108}},
        {"deep.png", 3, {0xFC10, 0xFFFF, 0x8000, 0x8800}},
        {"palette.png", 4, {0xFC00, 0x00F0, 0x801F, 0xFC1F}},
    };
    for (const Case &c : cases) {
        Decoded d;
        ASSERT_TRUE(d.load(c.name)) << c.name;
        EXPECT_EQ(d.depth, c.depth) << c.name;
        for (int x = 0; x < 4; x++)
            EXPECT_EQ(d.at(x, 0), c.texels[x]) << c.name << " pixel " << x;
    }
}

TEST(PngDecoding, OddSizesArePaddedToWholeBlocks) {
    support::HostDir dir;
    // 6 x 5: every pixel a different opaque colour.
    std::vector<uint32_t> px;
    // Steps of 40 and 50 reach 200 at most, so no colour overflows its byte, and they stay
    // distinct when cut to 5 bits.
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++)
            px.push_back(0xFF000000u | (uint32_t)(x * 40) << 16 | (uint32_t)(y * 50) << 8);
    ASSERT_TRUE(writePixels(dir.file("odd.png"), 6, 5, px, false));
    Decoded d;
    ASSERT_TRUE(d.load("odd.png"));
    EXPECT_EQ(d.w, 6);
    EXPECT_EQ(d.h, 5);
    // The loop runs over the padded 8 x 8 area, not the 6 x 5 image. Texels outside the image must
    // be zero, not leftovers of the allocation.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint16_t want = 0;
            // getNativeColor takes alpha on a scale where 128 is opaque, not 255.
            if (x < 6 && y < 5)
                want = getNativeColor({(uint8_t)(x * 40), (uint8_t)(y * 50), 0, 128});
            EXPECT_EQ(d.at(x, y), want) << x << "," << y;
        }

    // Cut into 2 x 2 cells: three to a row, taken from the true width.
    tile_t *tiles = load_tiles("odd.png", 6, 2, 2, 0, 0);
    ASSERT_NE(tiles, nullptr);
    // Cell 2 starts at pixel (4, 0), so its texel (1, 1) is pixel (5, 1): red 5 * 40, green 50.
    // Cell 5 starts at (4, 2) and its texel (0, 1) is pixel (4, 3). With the padded width of 8
    // there would be four cells to a row, and cell 5 would start at (2, 2).
    EXPECT_EQ(texelAt(tiles[2], 1, 1), getNativeColor({200, 50, 0, 128}));
    EXPECT_EQ(texelAt(tiles[5], 0, 1), getNativeColor({160, 150, 0, 128}));
    // freeTiles is given the same count as load_tiles was.
    freeTiles(tiles, 6);
}

TEST(PngDecoding, FailuresGiveNull) {
    support::HostDir dir;
    std::string blocks = support::builtinBytes("resources/blocks.png");
    // Half of the file must still hold the 8-byte signature and the 25-byte header chunk, so that
    // reading fails later than at the start.
    ASSERT_GT(blocks.size(), 200u);
    dir.write("short.png", blocks.substr(0, blocks.size() / 2));
    dir.write("text.png", std::string("hello\n"));
    Decoded d;

    CaptureStdout();
    CaptureStderr();
    EXPECT_FALSE(d.load("short.png"));
    std::string out = GetCapturedStdout(), err = GetCapturedStderr();
    EXPECT_NE(err.find("Error reading file."), std::string::npos) << err;
    EXPECT_EQ(out, "");

    // Only the refusal is required here; the message is captured to keep it out of the test's
    // output and its wording is left open.
    CaptureStderr();
    EXPECT_FALSE(d.load("text.png"));
    GetCapturedStderr();

    CaptureStdout();
    CaptureStderr();
    EXPECT_FALSE(d.load("missing.png"));
    // The caller reports a missing file: load_tiles prints its own line for it, as the extension
    // test below expects.
    EXPECT_EQ(GetCapturedStdout() + GetCapturedStderr(), "") << "no message of its own";
}

// PNG chunks by hand, for files that declare more than they hold.
std::string chunk(const char *type, const std::string &data, uint32_t declared) {
    // Builds length, type, data and checksum. The length is written as declared, even when data is
    // shorter. PNG's checksum covers type and data but not the length, so it stays right for the
    // bytes present.
    std::string c;
    // Numbers go highest byte first: 100000 is written as 00 01 86 A0.
    for (int k = 3; k >= 0; k--)
        c += (char)(declared >> (8 * k));
    std::string body = std::string(type, 4) + data;
    uint32_t crc = (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size());
    c += body;
    for (int k = 3; k >= 0; k--)
        c += (char)(crc >> (8 * k));
    return c;
}

std::string ihdr(uint32_t w, uint32_t h) {
    std::string d;
    for (uint32_t v : {w, h})
        for (int k = 3; k >= 0; k--)
            d += (char)(v >> (8 * k));
    // The length 5 is given because the literal holds zero bytes, at which a plain C string would
    // end. With the two 4-byte sizes this makes the 13 bytes declared below.
    d += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    return chunk("IHDR", d, 13);
}

const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);

// A few dozen bytes may declare any size: such a file is refused before its rows are
// allocated, with one line naming the file, and a width is never cut to 16 bits.
TEST(PngDecoding, SizesPastTheLimitsAreRefused) {
    support::HostDir dir;
    // As 8-bit RGB this declares 30 GB of rows. The next file has short rows of 48 bytes but the
    // largest height PNG permits. Neither holds any image data.
    dir.write("huge.png", pngSignature + ihdr(100000, 100000) + chunk("IEND", "", 0));
    dir.write("tall.png", pngSignature + ihdr(16, 0x7FFFFFFF) + chunk("IEND", "", 0));
    // A text chunk that says it holds 2 GB.
    std::string text = pngSignature + ihdr(4, 4) + chunk("tEXt", "Comment", 0x7FFFFFF0);
    dir.write("text.png", text);
    // 65537 cut to 16 bits is 1, so a reader that narrowed the width too early would accept this
    // file as one pixel wide. The file is complete, which leaves its width as the reason to refuse
    // it.
    std::vector<uint32_t> row(65537, 0xFF102030u);
    ASSERT_TRUE(writePixels(dir.file("wide.png"), 65537, 1, row, false));
    for (const char *name : {"huge.png", "tall.png", "text.png", "wide.png"}) {
        Decoded d;
        CaptureStdout();
        CaptureStderr();
        EXPECT_FALSE(d.load(name)) << name << " loaded as " << d.w << " x " << d.h;
        std::string err = GetCapturedStderr();
        GetCapturedStdout();
        // The first line break must also be the last character, so there is exactly one line. For
        // empty text both sides equal npos and this passes; the search for the name then fails, so
        // a silent refusal is still caught.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find(name), std::string::npos) << err;
    }
}

TEST(PngDecoding, ReadFunctionFillsTheWholeRequest) {
    // rom_readfn on a built-in file delivers exactly what is asked, in pieces or at once.
    rom_stream_t *fd = rom_open("resources/zip.png", "rb");
    ASSERT_NE(fd, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // rom_readfn is handed only png, so the stream has to be attached to it before the first read.
    png_set_read_fn(png, fd, rom_readfn);
    png_byte sig[8];
    rom_readfn(png, sig, 8);
    EXPECT_EQ(png_sig_cmp(sig, 0, 8), 0);
    png_destroy_read_struct(&png, nullptr, nullptr);
    // Destroying the png struct does not close the stream attached to it, so it is closed
    // separately.
    rom_close(fd);
}

// ---------------------------------------------------------------- BMP

// A 3 x 2 image: rows of 9 pixel bytes stored in 12. Bottom row first unless top-down.
std::vector<uint8_t> bmpRows(bool topDown) {
    // clang-format off
    std::vector<uint8_t> rows = {1,  2,  3,  255, 0,  255, 0,   0,   0,   0xEE, 0xEE, 0xEE,  // bottom
                                 10, 20, 30, 40,  50, 60,  255, 255, 255, 0xEE, 0xEE, 0xEE}; // top
    // clang-format on
    if (topDown)
        std::rotate(rows.begin(), rows.begin() + 12, rows.end());
    return rows;
}

TEST(BmpDecoding, RowsArePaddedAndStoredBottomUpOrTopDown) {
    support::HostDir dir;
    BmpHeader header;
    header.width = 3;
    header.height = 2;
    dir.write("up.bmp", bmpBytes(header, bmpRows(false)));
    // A negative height marks a BMP as stored top row first. bmpRows(true) swaps the two 12-byte
    // rows to match, so both files describe the same picture.
    header.height = -2;
    dir.write("down.bmp", bmpBytes(header, bmpRows(true)));
    // Blue, green, red in the file: blue ends up in bits 16 to 23.
    const uint32_t want[6] = {0x800A141E, 0x8028323C, 0x80FFFFFF,
                              0x80010203, 0x00FF00FF, 0x80000000};
    // The expected pixels start with the top row. File bytes 10, 20, 30 become 0x800A141E, where
    // 0x80 is the opaque alpha of 128. The magenta pixel gets alpha 0 instead.
    for (const char *name : {"up.bmp", "down.bmp"}) {
        uint16_t w = 0, h = 0;
        CaptureStdout();
        uint32_t *px = readbmp(name, &w, &h, nullptr);
        // Six pixels of 4 bytes each. The line is printed when readbmp allocates, so other tests
        // use its absence as a sign that nothing was allocated.
        EXPECT_EQ(GetCapturedStdout(), "buffer_size 24 bytes.\n");
        ASSERT_NE(px, nullptr) << name;
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        EXPECT_EQ((uintptr_t)px % 16, 0u);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(px[i], want[i]) << name << " pixel " << i;
        // A buffer allocated by readbmp belongs to the caller.
        std::free(px);
    }

    // Into the caller's buffer: no allocation, no size line.
    uint32_t own[6] = {};
    uint16_t w, h;
    CaptureStdout();
    EXPECT_EQ(readbmp("up.bmp", &w, &h, own), own);
    EXPECT_EQ(GetCapturedStdout(), "");
    // Index 4 is the middle pixel of the bottom row, the magenta one.
    EXPECT_EQ(own[4], 0x00FF00FFu);
}

TEST(BmpDecoding, RefusalsAndTheirMessages) {
    support::HostDir dir;
    const std::string onlyValid = "ERROR: only valid 24-bit BMP files are supported by this tool\n";
    ASSERT_EQ(onlyValid.size(), 62u);
    std::vector<std::pair<std::string, BmpHeader>> refused;
    BmpHeader base;
    base.width = 1;
    base.height = 1;
    // Each case starts again from base, so a header has just one wrong field and the refusal can
    // be put down to it.
    BmpHeader s = base;
    s.sig[1] = 'A';
    refused.push_back({"sig", s});
    s = base;
    s.headerSize = 108;
    refused.push_back({"header size", s});
    s = base;
    s.planes = 2;
    refused.push_back({"planes", s});
    s = base;
    s.bpp = 8;
    refused.push_back({"8 bits", s});
    s = base;
    s.bpp = 32;
    refused.push_back({"32 bits", s});
    s = base;
    s.comp = 1;
    refused.push_back({"compressed", s});
    for (const auto &r : refused) {
        dir.write("bad.bmp", bmpBytes(r.second, {1, 2, 3, 0}));
        uint16_t w, h;
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(readbmp("bad.bmp", &w, &h, nullptr), nullptr) << r.first;
        EXPECT_EQ(GetCapturedStderr(), onlyValid) << r.first;
        // No size line means the refusal came before the pixel buffer was allocated.
        EXPECT_EQ(GetCapturedStdout(), "") << r.first;
    }

    std::string whole = bmpBytes(
        [] {
            BmpHeader b;
            b.width = 3;
            b.height = 2;
            return b;
        }(),
        bmpRows(false));
    // The headers are valid but the pixel data is said to begin near 4 GB, far past the end of
    // this small file.
    BmpHeader farAway;
    farAway.width = 1;
    farAway.height = 1;
    farAway.dataOffset = 0xFFFFFFF0u;
    // The cuts end in different parts of the file: 10 bytes stop inside the 14-byte file header,
    // 30 inside the 40-byte info header after it, and 54 + 12 + 5 leave one whole row and 5 bytes
    // of the next. Rows count from 0 in the message, hence row 1.
    dir.write("h.bmp", whole.substr(0, 10));
    dir.write("i.bmp", whole.substr(0, 30));
    dir.write("rows.bmp", whole.substr(0, 54 + 12 + 5));
    dir.write("seek.bmp", bmpBytes(farAway, {1, 2, 3, 0}));
    const std::pair<const char *, const char *> failures[] = {
        {"none.bmp", "ERROR: failed to load file:'none.bmp'\n"},
        {"h.bmp", "ERROR: failed to read bmp_header_t structure from file:'h.bmp'\n"},
        {"i.bmp", "ERROR: failed to read bmp_iheader_t structure from file:'i.bmp'\n"},
        {"rows.bmp", "ERROR: failed to read row 1 of image data in file:'rows.bmp'\n"},
        {"seek.bmp", "ERROR: failed to seek to begin of image data in file:'seek.bmp'\n"},
    };
    for (const auto &f : failures) {
        uint16_t w, h;
        uint32_t own[6];
        CaptureStderr();
        EXPECT_EQ(readbmp(f.first, &w, &h, own), nullptr) << f.first;
        EXPECT_EQ(GetCapturedStderr(), f.second);
        // With a buffer of its own the reader allocates, and must release it on the way out.
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(readbmp(f.first, &w, &h, nullptr), nullptr) << f.first;
        GetCapturedStderr();
        GetCapturedStdout();
    }
}

// A header alone may declare an image of gigabytes: refused before any pixel memory is taken.
TEST(BmpDecoding, SizesTheFileCannotHoldAreRefusedBeforeAllocating) {
    support::HostDir dir;
    BmpHeader huge;
    // 65535 still fits 16 bits, so narrowing cannot hide the size. At 4 bytes a pixel the picture
    // would need about 17 GB.
    huge.width = 65535;
    huge.height = 65535;
    dir.write("huge.bmp", bmpBytes(huge, {}));
    BmpHeader big;
    big.width = 1024;
    big.height = -288; // the largest image the game has, stored top-down, with one row
    // A row is 1024 * 3 = 3072 bytes, already a multiple of 4, so it has no padding and the file
    // holds exactly row 0.
    dir.write("big.bmp", bmpBytes(big, std::vector<uint8_t>(1024 * 3, 7)));
    const std::pair<const char *, const char *> cases[] = {
        {"huge.bmp", "ERROR: image of 65535 x 65535 pixels is too large in file:'huge.bmp'\n"},
        {"big.bmp", "ERROR: failed to read row 1 of image data in file:'big.bmp'\n"},
    };
    for (const auto &c : cases) {
        uint16_t w, h;
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(readbmp(c.first, &w, &h, nullptr), nullptr);
        EXPECT_EQ(GetCapturedStderr(), c.second);
        // The second message names a row that cannot be read, yet no size line may appear: the
        // file's length has to be compared with the declared rows before the buffer is allocated.
        EXPECT_EQ(GetCapturedStdout(), "") << "no buffer for " << c.first;
    }
}

// ---------------------------------------------------------------- tile sets

// Textures of one or two rows still take whole 4 x 4 blocks: a wide one fits its buffer.
TEST(TileCutting, ShortWideTexturesStayInTheirBuffers) {
    support::HostDir dir;
    std::vector<uint32_t> px(256 * 4, 0xFF804020u);
    ASSERT_TRUE(writePixels(dir.file("strip.png"), 256, 4, px, false));
    for (int rows : {1, 2}) {
        // The texture size is given outright here, because 0 would round the height up to 4. A 256
        // x 1 texture has 512 bytes of texels, but its 64 blocks of 32 bytes take 2048, and the
        // buffer must be sized for the blocks.
        tile_t *tiles = load_tiles("strip.png", 2, 256, rows, 256, rows);
        ASSERT_NE(tiles, nullptr) << rows;
        EXPECT_EQ(tiles[0].h, rows);
        EXPECT_EQ(texelAt(tiles[0], 255, rows - 1), getNativeColor({128, 64, 32, 128}));
        freeTiles(tiles, 2);
    }
}

TEST(TileCutting, ExtensionsAreCheckedBeforeAnythingIsOpened) {
    support::HostDir dir;
    std::string blocks = support::builtinBytes("resources/blocks.png");
    // The files all hold a good PNG, so only the name can be the cause of a refusal. The extension
    // is what follows the last dot, and its case matters.
    for (const char *name : {"blocks", "blocks.PNG", "blocks.jpg", "blocks.png.bak"})
        dir.write(name, blocks);
    const std::pair<const char *, const char *> cases[] = {
        {"blocks", "Error: File \"blocks\" cannot be loaded, extension missing.\n"},
        {"blocks.PNG",
         "Error: File \"blocks.PNG\" cannot be loaded, extension \"PNG\" is not supported.\n"},
        {"blocks.jpg",
         "Error: File \"blocks.jpg\" cannot be loaded, extension \"jpg\" is not supported.\n"},
        {"blocks.png.bak",
         "Error: File \"blocks.png.bak\" cannot be loaded, extension \"bak\" is not supported.\n"},
        {"missing.png", "Error: Cannot load file \"missing.png\".\n"},
        {"missing.bmp", "Error: Cannot load file \"missing.bmp\".\n"},
    };
    for (const auto &c : cases) {
        CaptureStdout();
        CaptureStderr();
        EXPECT_EQ(load_tiles(c.first, 4, 16, 16, 0, 0), nullptr) << c.first;
        std::string err = GetCapturedStderr();
        std::string out = GetCapturedStdout();
        EXPECT_EQ(out, c.second);
        // load_tiles reports on stdout, readbmp on stderr, so a missing BMP gives a line on each.
        // The name is made a std::string because == on two char pointers would compare addresses.
        if (std::string(c.first) == "missing.bmp")
            EXPECT_EQ(err, "ERROR: failed to load file:'missing.bmp'\n");
        else
            EXPECT_EQ(err, "");
    }
}

TEST(TileCutting, BallFramesAreTheTopLeftCornersOfTheFirstRow) {
    Decoded image;
    ASSERT_TRUE(image.load("resources/balls.png"));
    const char *name = "resources/balls.png";
    tile_t *balls = load_tiles(name, 9, 16, 16, 8, 8);
    ASSERT_NE(balls, nullptr);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(balls[i].w, 8);
        EXPECT_EQ(balls[i].h, 8);
        EXPECT_EQ(balls[i].name, name);
        EXPECT_FALSE(balls[i].initialized);
        // GX needs texture data aligned to 32 bytes.
        EXPECT_EQ((uintptr_t)balls[i].b % 32, 0u);
        // Ball i comes from the cell starting at x = 16 * i, and only the upper left 8 x 8 of its
        // 16 x 16 pixels are kept.
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(texelAt(balls[i], x, y), image.at(16 * i + x, y)) << i;
    }
    freeTiles(balls, 9);
}

TEST(TileCutting, TexturesLargerThanTheCellArePaddedWithEmptyTexels) {
    support::HostDir dir;
    // 36 x 36 with no transparent pixel: four 18 x 18 cells.
    std::vector<uint32_t> px;
    for (int y = 0; y < 36; y++)
        for (int x = 0; x < 36; x++)
            px.push_back(0xFF000000u | (uint32_t)(x * 7) << 16 | (uint32_t)(y * 7) << 8 | 9);
    ASSERT_TRUE(writePixels(dir.file("grid.png"), 36, 36, px, false));
    tile_t *tiles = load_tiles("grid.png", 4, 18, 18, 0, 0);
    ASSERT_NE(tiles, nullptr);
    for (int i = 0; i < 4; i++) {
        // A size of 0 takes the cell's size rounded up to a multiple of 4, so 18 becomes 20.
        ASSERT_EQ(tiles[i].w, 20);
        ASSERT_EQ(tiles[i].h, 20);
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 20; x++) {
                // The image has no transparent pixel, so a zero texel can only be padding. The
                // cells lie two to a row: cell 3 starts at pixel (18, 18), whose red and green are
                // both 126. Were the neighbouring cell copied into the padding, this would show
                // it.
                uint16_t want = 0x0000;
                if (x < 18 && y < 18)
                    want = getNativeColor(
                        {(uint8_t)((i % 2 * 18 + x) * 7), (uint8_t)((i / 2 * 18 + y) * 7), 9, 128});
                ASSERT_EQ(texelAt(tiles[i], x, y), want) << i << ": " << x << "," << y;
            }
    }
    freeTiles(tiles, 4);

    // 16 x 16 cells give 16 x 16 textures; a smaller texture holds the cell's corner.
    tiles = load_tiles("grid.png", 4, 16, 16, 0, 0);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles[3].w, 16);
    EXPECT_EQ(tiles[3].h, 16);
    // Two 16-pixel cells fit across 36 pixels and the last 4 columns are left out. Cell 3 starts
    // at (16, 16), so its last texel is pixel (31, 31).
    EXPECT_EQ(texelAt(tiles[3], 15, 15), getNativeColor({31 * 7, 31 * 7, 9, 128}));
    freeTiles(tiles, 4);
    tiles = load_tiles("grid.png", 2, 16, 16, 4, 12);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles[1].w, 4);
    EXPECT_EQ(tiles[1].h, 12);
    // Cell 1 still starts at x = 16, whatever the texture's width, so texel (3, 11) is pixel (19,
    // 11).
    EXPECT_EQ(texelAt(tiles[1], 3, 11), getNativeColor({19 * 7, 11 * 7, 9, 128}));
    freeTiles(tiles, 2);
}

TEST(TileCutting, CellsBeyondTheImageAreEmpty) {
    support::HostDir dir;
    ASSERT_TRUE(
        writePixels(dir.file("small.png"), 8, 4, std::vector<uint32_t>(32, 0xFFFFFFFF), false));
    // Cells wider than the image, and more cells than it holds.
    tile_t *tiles = load_tiles("small.png", 3, 12, 4, 0, 0);
    // No whole 12-pixel cell fits across 8 pixels, so a count of cells per row found by dividing
    // would be 0. The first cell must still get the 8 columns there are.
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(texelAt(tiles[0], 7, 3), 0xFFFF);
    EXPECT_EQ(texelAt(tiles[0], 8, 0), 0x0000);
    // Cell 2 lies outside the image whether the cells are counted to the right (x from 24) or
    // downwards (y from 8).
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 12; x++)
            EXPECT_EQ(texelAt(tiles[2], x, y), 0x0000);
    freeTiles(tiles, 3);
}

TEST(TileCutting, BmpImagesAreCutLikePngs) {
    support::HostDir dir;
    BmpHeader header;
    header.width = 3;
    header.height = 2;
    dir.write("small.bmp", bmpBytes(header, bmpRows(false)));
    CaptureStdout();
    tile_t *tiles = load_tiles("small.bmp", 3, 1, 2, 0, 0);
    EXPECT_EQ(GetCapturedStdout(), "buffer_size 24 bytes.\n");
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles[0].w, 4);
    EXPECT_EQ(tiles[0].h, 4);
    // The file stores blue first, so the bytes 10, 20, 30 are red 30, green 20, blue 10. Texel (0,
    // 1) comes from the bottom row, which is stored first in the file.
    EXPECT_EQ(texelAt(tiles[0], 0, 0), getNativeColor({30, 20, 10, 128}));
    EXPECT_EQ(texelAt(tiles[0], 0, 1), getNativeColor({3, 2, 1, 128}));
    EXPECT_EQ(texelAt(tiles[1], 0, 1), 0x0F0F) << "the magenta key";
    EXPECT_EQ(texelAt(tiles[2], 0, 0), 0xFFFF);
    // An opaque black pixel is 0x8000, which keeps it apart from the 0x0000 of the padding checked
    // next.
    EXPECT_EQ(texelAt(tiles[2], 0, 1), 0x8000);
    EXPECT_EQ(texelAt(tiles[2], 1, 0), 0x0000);
    freeTiles(tiles, 3);
}

} // namespace
