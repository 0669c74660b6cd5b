// Block tiles (blocks.png) and ball tiles (balls.png): small pixel pictures.
#include "game/blockcode.h"
#include "generators.h"

#include <cstdint>

namespace imagegen {

const std::array<Rgba, 9> kBallColors = {{
    {221, 17, 17, 255},   // red
    {17, 17, 153, 255},   // dark blue
    {221, 153, 153, 255}, // pink
    {17, 153, 85, 255},   // green
    {221, 85, 17, 255},   // orange
    {153, 85, 153, 255},  // purple
    {221, 221, 17, 255},  // yellow
    {17, 221, 221, 255},  // cyan
    {17, 153, 221, 255},  // light blue
}};

namespace {

constexpr int kTile = 16;
constexpr int kBlockColumns = 10;

constexpr Rgba kWallRed{204, 0, 0, 255};
constexpr Rgba kFloor{51, 51, 119, 255};
constexpr Rgba kDeadlyGrey{68, 68, 68, 255};

// Letter and symbol masks, 'X' = drawn. All are centred on the 14 x 14 face.
constexpr const char *kLetterC[] = {
    "..XXXXX.", //
    ".XXXXXXX", //
    "XXX...XX", //
    "XX......", //
    "XX......", //
    "XX......", //
    "XX......", //
    "XXX...XX", //
    ".XXXXXXX", //
    "..XXXXX.", //
};
constexpr const char *kLetterP[] = {
    "XXXXXX..", //
    "XXXXXXX.", //
    "XX...XXX", //
    "XX....XX", //
    "XX...XXX", //
    "XXXXXXX.", //
    "XXXXXX..", //
    "XX......", //
    "XX......", //
    "XX......", //
};
constexpr const char *kSkull[] = {
    "...XXXXX...", //
    ".XXXXXXXXX.", //
    "XXXXXXXXXXX", //
    "XX...X...XX", //
    "XX...X...XX", //
    "XXXXX.XXXXX", //
    ".XXXX.XXXX.", //
    "..XXXXXXX..", //
    "..X.X.X.X..", //
    "..XXXXXXX..", //
};

struct Mask {
    const char *const *rows;
    int height;
    int width;
};

template <size_t N> Mask maskOf(const char *const (&rows)[N]) {
    int w = 0;
    while (rows[0][w])
        ++w;
    return Mask{rows, static_cast<int>(N), w};
}

bool maskAt(const Mask &m, int x, int y) {
    return x >= 0 && y >= 0 && x < m.width && y < m.height && m.rows[y][x] == 'X';
}

void cellOrigin(int tile, int &ox, int &oy) {
    ox = (tile % kBlockColumns) * kTile;
    oy = (tile / kBlockColumns) * kTile;
}

// Stamps a mask centred on the block face. With an engraving, pixels just
// below and right of the mark are lightened, so a black mark stays readable
// on dark faces.
void stampMask(Image &img, int tile, const Mask &m, Rgba ink, Rgba face, bool engrave) {
    int ox, oy;
    cellOrigin(tile, ox, oy);
    const int left = ox + (kTile - m.width) / 2;
    const int top = oy + (kTile - m.height) / 2;
    if (engrave) {
        const Rgba glint = mix(face, kWhite, 0.3);
        for (int y = 0; y <= m.height; ++y)
            for (int x = 0; x <= m.width; ++x)
                if (!maskAt(m, x, y) && maskAt(m, x - 1, y - 1))
                    img.set(left + x, top + y, glint);
    }
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x)
            if (maskAt(m, x, y))
                img.set(left + x, top + y, ink);
}

// Floor: recessed panels with a darker seam, so the empty field reads as a
// calm grid.
void drawFloor(Image &img) {
    const Rgba seam{30, 30, 74, 255};
    const Rgba shade{42, 42, 100, 255};
    const Rgba lit{57, 57, 130, 255};
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            Rgba c = kFloor;
            if (x == kTile - 1 || y == kTile - 1)
                c = seam;
            else if (x == 0 || y == 0)
                c = shade;
            else if (x == 1 || y == 1)
                c = lit;
            else if (((x + y) & 3) == 0 && ((x - y) & 7) == 0)
                c = shade; // sparse dimple pattern
            img.set(x, y, c);
        }
    }
}

// Red bricks in a running bond: rows of four pixels (three brick, one joint),
// bricks eight wide, every other row shifted by four.
void drawBricks(Image &img, int tile) {
    int ox, oy;
    cellOrigin(tile, ox, oy);
    const Rgba joint{150, 150, 150, 255};
    const Rgba brick{170, 40, 28, 255};
    const Rgba brickLit{200, 70, 50, 255};
    const Rgba brickDark{120, 24, 16, 255};
    for (int y = 0; y < kTile; ++y) {
        const int row = y / 4;
        const int inRow = y % 4;
        const int shift = (row & 1) ? 4 : 0;
        for (int x = 0; x < kTile; ++x) {
            const int inBrick = (x + shift) % 8;
            Rgba c = brick;
            if (inRow == 3 || inBrick == 7)
                c = joint;
            else if (inRow == 0 || inBrick == 0)
                c = brickLit;
            else if (inRow == 2 || inBrick == 6)
                c = brickDark;
            img.set(ox + x, oy + y, c);
        }
    }
}

// Wall pieces: black with hazard stripes on the sides that face open field.
enum WallSide : unsigned {
    kTop = 1,
    kBottom = 2,
    kLeft = 4,
    kRight = 8,
    kCornerTL = 16,
    kCornerTR = 32,
    kCornerBL = 64,
    kCornerBR = 128,
};

constexpr int kBand = 4;

void drawWall(Image &img, int tile, unsigned sides) {
    int ox, oy;
    cellOrigin(tile, ox, oy);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            const bool top = y < kBand, bottom = y >= kTile - kBand;
            const bool left = x < kBand, right = x >= kTile - kBand;
            const bool striped =
                ((sides & kTop) && top) || ((sides & kBottom) && bottom) ||
                ((sides & kLeft) && left) || ((sides & kRight) && right) ||
                ((sides & kCornerTL) && top && left) || ((sides & kCornerTR) && top && right) ||
                ((sides & kCornerBL) && bottom && left) || ((sides & kCornerBR) && bottom && right);
            Rgba c = kBlack;
            // Stripes run diagonally; the period divides the tile size, so
            // neighbouring pieces continue each other's stripes.
            if (striped)
                c = ((x + y) & 7) < 4 ? kWallRed : kWhite;
            img.set(ox + x, oy + y, c);
        }
    }
}

} // namespace

// A raised block: white top and left edge, black bottom and right edge, a
// soft inner bevel and the face colour everywhere else.
void drawBlock(Image &img, int tile, Rgba face) {
    int ox, oy;
    cellOrigin(tile, ox, oy);
    const Rgba light = mix(face, kWhite, 0.35);
    const Rgba dark = mix(face, kBlack, 0.35);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            Rgba c = face;
            if (x == kTile - 1 || y == kTile - 1)
                c = kBlack;
            else if (x == 0 || y == 0)
                c = kWhite;
            else if (x == kTile - 2 || y == kTile - 2)
                c = dark;
            else if (x == 1 || y == 1)
                c = light;
            img.set(ox + x, oy + y, c);
        }
    }
}

Image makeBlocks() {
    Image img(kBlockColumns * kTile, 10 * kTile, 3, kMagenta);
    drawFloor(img);
    const Mask c = maskOf(kLetterC), p = maskOf(kLetterP), skull = maskOf(kSkull);
    using namespace blockcode;
    for (int i = 0; i < kColours; ++i) {
        drawBlock(img, kDestroyableFirst + i, kBallColors[i]);
        drawBlock(img, kColourBlockFirst + i, kBallColors[i]);
        stampMask(img, kColourBlockFirst + i, c, kBlack, kBallColors[i], true);
        drawBlock(img, kMovableFirst + i, kBallColors[i]);
        stampMask(img, kMovableFirst + i, p, kBlack, kBallColors[i], true);
    }
    drawBlock(img, kDeadly, kDeadlyGrey);
    stampMask(img, kDeadly, skull, kWhite, kDeadlyGrey, false);
    int ox, oy;
    cellOrigin(kFiller, ox, oy);
    img.fillRect(ox, oy, kTile, kTile, kBlack);

    // Frame pieces carry their stripe on the side facing the field.
    drawWall(img, kFrameBottomLeft, kCornerTR);
    drawWall(img, kFrameBottom, kTop);
    drawWall(img, kFrameBottomRight, kCornerTL);
    drawWall(img, kFrameTopLeft, kCornerBR);
    drawWall(img, kFrameTop, kBottom);
    drawWall(img, kFrameTopRight, kCornerBL);
    drawBricks(img, kBrickWall);
    drawWall(img, kFrameLeft, kRight);
    drawWall(img, kFrameRight, kLeft);
    // Inner walls.
    drawWall(img, kWallPost, kTop | kBottom | kLeft | kRight);
    drawWall(img, kBarHorizontal, kTop | kBottom);
    drawWall(img, kBarVertical, kLeft | kRight);
    drawWall(img, kBarLeftEnd, kTop | kBottom | kLeft);
    drawWall(img, kBarRightEnd, kTop | kBottom | kRight);
    // Junction where bars meet or cross: a horizontal and a vertical bar laid
    // over each other, so only the four corners face open field.
    drawWall(img, kBarJunction, kCornerTL | kCornerTR | kCornerBL | kCornerBR);
    return img;
}

Image makeBalls() {
    // White with alpha 0 is the transparent colour of this picture.
    Image img(10 * kTile, 4 * kTile, 4, Rgba{255, 255, 255, 0});
    constexpr const char *kShape[] = {
        "..OOOO..", //
        ".O....O.", //
        "O......O", //
        "O......O", //
        "O......O", //
        "O......O", //
        ".O....O.", //
        "..OOOO..", //
    };
    for (int i = 0; i < 9; ++i) {
        const Rgba body = kBallColors[i];
        const int ox = i * kTile;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                if (kShape[y][x] == 'O') {
                    img.set(ox + x, y, kBlack);
                    continue;
                }
                const bool inside = (y == 0 || y == 7)   ? false
                                    : (y == 1 || y == 6) ? (x >= 2 && x <= 5)
                                                         : (x >= 1 && x <= 6);
                if (!inside)
                    continue;
                // Light from the upper left: t runs from -1 there to +1 at
                // the lower right.
                const double t = (x + y + 1 - 8) / 5.0;
                Rgba c = body;
                if (t < -0.5)
                    c = mix(body, kWhite, 0.3);
                else if (t > 0.5)
                    c = mix(body, kBlack, 0.45);
                else if (t > 0.1)
                    c = mix(body, kBlack, 0.2);
                if (x == 2 && y == 2)
                    c = mix(body, kWhite, 0.8);
                img.set(ox + x, y, c);
            }
        }
    }
    return img;
}

} // namespace imagegen
