// The colour marks (blocks-marked.png): every ball colour gets a shape of its own, drawn on its
// destroyable, colour and movable blocks and on its badge, so that colours that look alike to
// a player with a colour-vision deficiency, or in grey, still differ by shape.
#include "game/blockcode.h"
#include "generators.h"

#include <cmath>

namespace imagegen {

namespace {

constexpr int kTile = 16;
constexpr int kBlockColumns = 10;
constexpr int kMark = 8; // marks are 8 x 8 on a tile, twice that on a badge

// One mark a colour, in the order of kBallColors. Solid shapes, or strokes two texels wide:
// one texel would blur away when a 16-texel tile is drawn over 22 pixels. Any two marks differ
// in at least 16 of their 64 texels; colours whose faces come close under a colour-vision
// deficiency or in grey (red and purple, green and orange, yellow and cyan...) in 24 or more.
// clang-format off
constexpr const char *kMarks[blockcode::kColours][kMark] = {
    // red: circle
    {"..XXXX..",
     ".XXXXXX.",
     "XXXXXXXX",
     "XXXXXXXX",
     "XXXXXXXX",
     "XXXXXXXX",
     ".XXXXXX.",
     "..XXXX.."},
    // dark blue: bar
    {"........",
     "........",
     "XXXXXXXX",
     "XXXXXXXX",
     "XXXXXXXX",
     "XXXXXXXX",
     "........",
     "........"},
    // pink: heart
    {".XX..XX.",
     "XXXXXXXX",
     "XXXXXXXX",
     "XXXXXXXX",
     ".XXXXXX.",
     "..XXXX..",
     "...XX...",
     "........"},
    // green: triangle
    {"...XX...",
     "...XX...",
     "..XXXX..",
     "..XXXX..",
     ".XXXXXX.",
     ".XXXXXX.",
     "XXXXXXXX",
     "XXXXXXXX"},
    // orange: saltire (a diagonal cross)
    {"XX....XX",
     "XXX..XXX",
     ".XXXXXX.",
     "..XXXX..",
     "..XXXX..",
     ".XXXXXX.",
     "XXX..XXX",
     "XX....XX"},
    // purple: cross
    {"...XX...",
     "...XX...",
     "...XX...",
     "XXXXXXXX",
     "XXXXXXXX",
     "...XX...",
     "...XX...",
     "...XX..."},
    // yellow: star
    {"...XX...",
     "...XX...",
     "XXXXXXXX",
     ".XXXXXX.",
     "..XXXX..",
     ".XXXXXX.",
     ".XX..XX.",
     "XX....XX"},
    // cyan: square
    {"XXXXXXXX",
     "XXXXXXXX",
     "XX....XX",
     "XX....XX",
     "XX....XX",
     "XX....XX",
     "XXXXXXXX",
     "XXXXXXXX"},
    // light blue: ring
    {"..XXXX..",
     ".XX..XX.",
     "XX....XX",
     "X......X",
     "X......X",
     "XX....XX",
     ".XX..XX.",
     "..XXXX.."},
};

// The block's kind, small in the top left corner beside the mark: C for a colour block, P for a
// movable one.
constexpr const char *kSmallC[] = {"XXX", "X..", "X..", "X..", "XXX"};
constexpr const char *kSmallP[] = {"XXX", "X.X", "XXX", "X..", "X.."};
// clang-format on

// Relative luminance of an sRGB colour, 0..1.
double luminance(Rgba c) {
    auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Black or white, whichever stands out more from the face.
Rgba inkFor(Rgba face) {
    const double l = luminance(face);
    return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? kBlack : kWhite;
}

// Draws the shape ROWS (W x H, 'X' drawn) at (left, top), each texel as a SCALE x SCALE square,
// with a one-texel edge below and to the right of it in the opposite tone, so it reads as
// engraved on any face. Nothing is drawn outside [left, right) x [top, bottom) of the CLIP.
void stamp(Image &img, const char *const *rows, int w, int h, int left, int top, int scale,
           Rgba face, int clipRight, int clipBottom) {
    const Rgba ink = inkFor(face);
    const Rgba edge = ink == kBlack ? mix(face, kWhite, 0.3) : mix(face, kBlack, 0.45);
    auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w * scale && y < h * scale &&
               rows[y / scale][x / scale] == 'X';
    };
    for (int y = 0; y <= h * scale; ++y)
        for (int x = 0; x <= w * scale; ++x) {
            if (left + x >= clipRight || top + y >= clipBottom)
                continue;
            if (at(x, y))
                img.set(left + x, top + y, ink);
            else if (at(x - 1, y - 1) || at(x - 1, y) || at(x, y - 1))
                img.set(left + x, top + y, edge);
        }
}

void cellOrigin(int tile, int &ox, int &oy) {
    ox = (tile % kBlockColumns) * kTile;
    oy = (tile / kBlockColumns) * kTile;
}

// A destroyable block: the mark in the middle of the face.
void markDestroyable(Image &img, int tile, int colour) {
    int ox, oy;
    cellOrigin(tile, ox, oy);
    const Rgba face = kBallColors[colour];
    drawBlock(img, tile, face);
    const int at = (kTile - kMark) / 2;
    stamp(img, kMarks[colour], kMark, kMark, ox + at, oy + at, 1, face, ox + kTile - 2,
          oy + kTile - 2);
}

// A colour or movable block: its letter small in the top left corner, the mark in the bottom
// right one, both inside the face (texels 2 to 13).
void markLettered(Image &img, int tile, int colour, const char *const *letter) {
    int ox, oy;
    cellOrigin(tile, ox, oy);
    const Rgba face = kBallColors[colour];
    drawBlock(img, tile, face);
    stamp(img, letter, 3, 5, ox + 2, oy + 2, 1, face, ox + kTile - 2, oy + kTile - 2);
    const int at = kTile - 2 - kMark;
    stamp(img, kMarks[colour], kMark, kMark, ox + at, oy + at, 1, face, ox + kTile - 2,
          oy + kTile - 2);
}

// The badge of a ball colour: a ball as balls.png draws it, lit from the upper left, with a
// black rim and the colour's mark twice its tile size.
void drawBadge(Image &img, int colour) {
    const int cell = blockcode::kBadgeFirst + colour;
    const int columns = img.width / blockcode::kBadgeSize;
    const int ox = (cell % columns) * blockcode::kBadgeSize;
    const int oy = (cell / columns) * blockcode::kBadgeSize;
    const Rgba body = kBallColors[colour];
    const double r = blockcode::kBadgeSize / 2.0, c = r - 0.5;
    for (int y = 0; y < blockcode::kBadgeSize; ++y)
        for (int x = 0; x < blockcode::kBadgeSize; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (d > r - 0.5)
                continue; // stays the key colour
            if (d > r - 2.5) {
                img.set(ox + x, oy + y, kBlack);
                continue;
            }
            // t runs from -1 at the upper left to +1 at the lower right.
            const double t = ((x - c) + (y - c)) / (2 * r);
            Rgba p = body;
            if (t < -0.3)
                p = mix(body, kWhite, 0.25);
            else if (t > 0.3)
                p = mix(body, kBlack, 0.3);
            img.set(ox + x, oy + y, p);
        }
    const int size = 2 * kMark, at = (blockcode::kBadgeSize - size) / 2;
    stamp(img, kMarks[colour], kMark, kMark, ox + at, oy + at, 2, body, ox + blockcode::kBadgeSize,
          oy + blockcode::kBadgeSize);
}

} // namespace

Image makeMarkedBlocks() {
    Image img = makeBlocks();
    using namespace blockcode;
    for (int i = 0; i < kColours; ++i) {
        markDestroyable(img, kDestroyableFirst + i, i);
        markLettered(img, kColourBlockFirst + i, i, kSmallC);
        markLettered(img, kMovableFirst + i, i, kSmallP);
        drawBadge(img, i);
    }
    return img;
}

} // namespace imagegen
