// Reads the written pictures back and looks at them the way the game's
// loaders do: pixels become 16-bit RGB5A3 texels, colours are compared at
// texel precision, and the font widths come from the first marker pixel of
// each cell's top row.
#include "game/blockcode.h"
#include "generators.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

namespace imagegen {

namespace {

// Opacity on the loader's 0..128 scale.
int loaderAlpha(const Image &img, Rgba p) {
    if (img.channels == 4) {
        const int half = p.a / 2;
        return half ? half + 1 : 0;
    }
    return (p.r == 255 && p.g == 0 && p.b == 255) ? 0 : 128;
}

uint16_t texelOf(Rgba c, int alpha) {
    if (alpha > 112)
        return static_cast<uint16_t>(0x8000 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
    const int a = alpha ? alpha - 1 : 0;
    return static_cast<uint16_t>(((a >> 4) & 7) << 12 | (c.r >> 4) << 8 | (c.g >> 4) << 4 |
                                 (c.b >> 4));
}

bool texelShows(uint16_t t, Rgba c) {
    if (t & 0x8000)
        return (c.r & 0xF8) == ((t >> 10 & 31) << 3) && (c.g & 0xF8) == ((t >> 5 & 31) << 3) &&
               (c.b & 0xF8) == ((t & 31) << 3);
    return (c.r & 0xF0) == ((t >> 8 & 15) << 4) && (c.g & 0xF0) == ((t >> 4 & 15) << 4) &&
           (c.b & 0xF0) == ((t & 15) << 4);
}

uint16_t texelAt(const Image &img, int x, int y) {
    const Rgba p = img.get(x, y);
    return texelOf(p, loaderAlpha(img, p));
}

// A font pixel the loader keeps and that shows on screen: not a marker
// colour, and white or not fully transparent.
bool glyphInk(uint16_t t) {
    if (texelShows(t, kYellow) || texelShows(t, kMagenta))
        return false;
    return texelShows(t, kWhite) || (t & 0x8000) || (t >> 12) != 0;
}

struct Checker {
    std::string dir;
    int problems = 0;

    void fail(const std::string &file, const std::string &what) {
        fprintf(stderr, "imagegen: CHECK FAILED: %s: %s\n", file.c_str(), what.c_str());
        ++problems;
    }

    bool load(const std::string &name, int w, int h, int channels, Image &img) {
        std::string error;
        if (!readPng(dir + "/" + name, img, error)) {
            fail(name, error);
            return false;
        }
        if (img.width != w || img.height != h || img.channels != channels) {
            fail(name, "wrong size or colour type");
            return false;
        }
        return true;
    }

    void blocks() {
        Image img;
        if (!load("blocks.png", 160, 160, 3, img))
            return;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                const int cell = (y / 16) * 10 + x / 16;
                const bool key = img.get(x, y) == kMagenta;
                if (key != (cell >= 45)) {
                    fail("blocks.png", "cell " + std::to_string(cell) +
                                           (key ? " shows the key colour" : " is not key colour"));
                    return;
                }
            }
    }

    // The marked tiles: everything but a colour's blocks as in blocks.png; each colour's mark
    // the same on its three blocks and its badge; and no two colours' marks alike, so that the
    // shape alone tells them apart.
    void markedBlocks() {
        const std::string name = "blocks-marked.png";
        Image plain, img;
        if (!load("blocks.png", 160, 160, 3, plain) || !load(name, 160, 160, 3, img))
            return;
        using namespace blockcode;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 160; ++x) {
                const int cell = (y / 16) * 10 + x / 16;
                const bool coloured = isDestroyable(cell) || isColourBlock(cell) || isMovable(cell);
                if (!coloured && img.get(x, y) != plain.get(x, y)) {
                    fail(name, "tile " + std::to_string(cell) + " differs from blocks.png");
                    return;
                }
            }
        for (int y = 80; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                const int badge = (y / kBadgeSize) * (160 / kBadgeSize) + x / kBadgeSize;
                const bool edge = x % kBadgeSize == 0 && y % kBadgeSize == 0;
                if ((badge < kBadgeFirst || badge >= kBadgeCells || edge) &&
                    img.get(x, y) != kMagenta) {
                    fail(name, "a pixel outside the badges is not the key colour");
                    return;
                }
            }
        // A mark is the black or white texels of its 8 x 8 place (16 x 16 on a badge).
        auto markAt = [&](int ox, int oy, int scale) {
            std::array<bool, 64> m{};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const Rgba p = img.get(ox + x * scale, oy + y * scale);
                    m[y * 8 + x] = p == kBlack || p == kWhite;
                }
            return m;
        };
        std::array<std::array<bool, 64>, kColours> marks;
        for (int c = 0; c < kColours; ++c) {
            const int d = kDestroyableFirst + c;
            marks[c] = markAt((d % 10) * 16 + 4, (d / 10) * 16 + 4, 1);
            for (const int tile : {kColourBlockFirst + c, kMovableFirst + c})
                if (markAt((tile % 10) * 16 + 6, (tile / 10) * 16 + 6, 1) != marks[c])
                    fail(name, "tile " + std::to_string(tile) +
                                   " does not carry the mark of tile " + std::to_string(d));
            const int badge = kBadgeFirst + c;
            if (markAt((badge % 5) * kBadgeSize + 8, (badge / 5) * kBadgeSize + 8, 2) != marks[c])
                fail(name, "the badge of colour " + std::to_string(c) + " does not carry its mark");
        }
        // Two marks differ in at least this many of their 64 texels.
        constexpr int kLeastDifference = 16;
        for (int a = 0; a < kColours; ++a)
            for (int b = a + 1; b < kColours; ++b) {
                int differ = 0;
                for (int i = 0; i < 64; ++i)
                    differ += marks[a][i] != marks[b][i];
                if (differ < kLeastDifference)
                    fail(name, "the marks of colours " + std::to_string(a) + " and " +
                                   std::to_string(b) + " differ in only " + std::to_string(differ) +
                                   " texels");
            }
    }

    void balls() {
        Image img;
        if (!load("balls.png", 160, 64, 4, img))
            return;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 160; ++x) {
                const Rgba p = img.get(x, y);
                const bool inBall = y < 8 && x % 16 < 8 && x / 16 < 9;
                if (p.a != 0 && p.a != 255) {
                    fail("balls.png", "half transparent pixel");
                    return;
                }
                if (p.a == 0 && p != Rgba{255, 255, 255, 0}) {
                    fail("balls.png", "transparent pixel that is not white");
                    return;
                }
                if (p.a == 255 && !inBall) {
                    fail("balls.png", "opaque pixel outside the nine balls");
                    return;
                }
            }
    }

    void zip() {
        Image img;
        if (!load("zip.png", 256, 32, 3, img))
            return;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 256; ++x)
                if (img.get(x, y) == kMagenta) {
                    fail("zip.png", "key colour in the picture");
                    return;
                }
    }

    void explosion() {
        Image img;
        if (!load("explosion.png", 256, 256, 4, img))
            return;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const Rgba p = img.get(x, y);
                const int frame = (y / 64) * 4 + x / 64;
                if (p.a != 255) {
                    fail("explosion.png", "pixel not opaque");
                    return;
                }
                if (frame >= 14 && p != kBlack) {
                    fail("explosion.png", "frame " + std::to_string(frame) + " is not black");
                    return;
                }
            }
    }

    // Measures and recolours one font picture like the font loader; checks
    // widths against the table and where visible pixels may lie.
    void font(const std::string &name, const Image &img, int cw, int ch, bool useWhite,
              const std::array<int, 96> &widths, int inkTop, int inkBottom, bool allWhite) {
        for (int g = 0; g < 96; ++g) {
            const int ox = (g % 16) * cw, oy = (g / 16) * ch;
            int width = 0;
            for (int x = 0; x < cw; ++x) {
                const uint16_t t = texelAt(img, ox + x, oy);
                if (texelShows(t, kYellow) || (useWhite && texelShows(t, kWhite))) {
                    width = x;
                    break;
                }
            }
            const std::string label = "character " + std::to_string(32 + g);
            if (width != widths[g])
                fail(name, label + " measures " + std::to_string(width) + ", wants " +
                               std::to_string(widths[g]));
            glyphPixels(name, img, ox, oy, width, ch, label, inkTop, inkBottom, allWhite);
        }
    }

    // Pixels the loader keeps for one glyph must lie in the stroke rows and,
    // when the font is recoloured, be white.
    void glyphPixels(const std::string &name, const Image &img, int ox, int oy, int width, int ch,
                     const std::string &label, int inkTop, int inkBottom, bool allWhite) {
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < width; ++x) {
                const uint16_t t = texelAt(img, ox + x, oy + y);
                if (!glyphInk(t))
                    continue;
                const bool white = texelShows(t, kWhite);
                if (y < inkTop || y > inkBottom) {
                    fail(name, label + " draws outside its rows");
                    return;
                }
                if (allWhite && !white) {
                    fail(name, label + " has pixels the font colour would not reach");
                    return;
                }
            }
    }

    // Whether any pixel the loader keeps lies in columns x0 to x1 - 1 of the
    // cell at (ox, oy).
    static bool inkInColumns(const Image &img, int ox, int oy, int x0, int x1, int ch) {
        for (int y = 0; y < ch; ++y)
            for (int x = x0; x < x1; ++x)
                if (glyphInk(texelAt(img, ox + x, oy + y)))
                    return true;
        return false;
    }

    void largeFont() {
        Image img;
        if (!load("beastwars.png", 1024, 288, 4, img))
            return;
        font("beastwars.png", img, 64, 48, false, kLargeFontWidths, 3, 33, true);
        // Letters stand on row 27, so small print 30 units lower stays clear;
        // only the tails of J and Q go below it.
        for (int upper = 'A'; upper <= 'Z'; ++upper) {
            if (upper == 'J' || upper == 'Q')
                continue;
            for (const int ch : {upper, upper + 32}) {
                const int g = ch - 32;
                glyphPixels("beastwars.png", img, (g % 16) * 64, (g / 16) * 48, kLargeFontWidths[g],
                            48, "letter " + std::string(1, static_cast<char>(ch)), 3, 27, true);
            }
        }
        // Text is printed glyph after glyph with no spacing: letters and
        // digits keep their last two columns empty, so "1.7" does not run
        // together into "17".
        for (int ch = '0'; ch <= 'z'; ++ch) {
            if (!std::isalnum(ch))
                continue;
            const int g = ch - 32, width = kLargeFontWidths[g];
            if (inkInColumns(img, (g % 16) * 64, (g / 16) * 48, width - 2, width, 48))
                fail("beastwars.png", "character " + std::string(1, static_cast<char>(ch)) +
                                          " has ink in its last two columns");
        }
    }

    void smallFont() {
        Image img;
        if (!load("helmet.png", 768, 256, 4, img))
            return;
        font("helmet.png", img, 48, 32, true, kSmallFontWidths, 1, 16, false);
        for (int y = 6 * 32; y < 256; ++y)
            for (int x = 0; x < 768; ++x)
                if (img.get(x, y) != kYellow) {
                    fail("helmet.png", "unused cell rows are not plain yellow");
                    return;
                }
    }

    // A desktop shows the icon on any background: the rounded corners must be see-through and
    // the middle solid.
    void icon(int size) {
        const std::string name = "quenora-" + std::to_string(size) + ".png";
        Image img;
        if (!load(name, size, size, 4, img))
            return;
        const int last = size - 1;
        for (const auto &[x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            if (img.get(x, y).a != 0) {
                fail(name, "a corner is not transparent");
                return;
            }
        if (img.get(size / 2, size / 2).a != 255)
            fail(name, "the middle is not opaque");
    }
};

} // namespace

int checkResources(const std::string &dir) {
    Checker c{dir};
    c.blocks();
    c.markedBlocks();
    c.balls();
    c.zip();
    c.explosion();
    c.largeFont();
    c.smallFont();
    return c.problems;
}

int checkIcons(const std::string &dir) {
    Checker c{dir};
    for (const int size : kIconSizes)
        c.icon(size);
    return c.problems;
}

} // namespace imagegen
