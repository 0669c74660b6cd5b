// The application icon (dist/icons/quenora-N.png): the ball falling onto a row of blocks on the
// game's floor, inside a rounded square framed by the field's hazard stripes. The large sizes
// are one drawing scaled; 16 and 32 px have their own simpler layout on whole pixels, with no
// stripes, floor seams or trail, so they stay readable.
#include "generators.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace imagegen {

// The icon theme's usual sizes, and 192 and 512, which an installable web page's manifest asks for.
const std::array<int, 8> kIconSizes = {16, 32, 48, 64, 128, 192, 256, 512};

namespace {

// Colours of kBallColors by name.
constexpr int kRed = 0, kGreen = 3, kYellow = 6, kCyan = 7;

struct Block {
    int x, y, w, h; // whole pixels
    int colour;     // index into kBallColors
};

struct Layout {
    double inset;    // transparent margin around the rounded square
    double radius;   // its corner radius
    double band;     // width of the striped frame; 0: a plain rim instead
    double gridStep; // floor seams every this many pixels; 0: none
    double ballX, ballY, ballR;
    int trail; // fading copies of the ball behind it
    std::vector<Block> blocks;
};

// The drawing on a 256 px canvas, scaled to `size` with block edges on whole pixels.
Layout scaledLayout(int size) {
    const double s = size / 256.0;
    auto px = [s](double v) { return static_cast<int>(std::floor(v * s + 0.5)); };
    Layout l;
    l.inset = px(8);
    l.radius = 44 * s;
    l.band = size >= 64 ? 12 * s : 0;
    l.gridStep = size >= 64 ? 30 * s : 0;
    l.ballX = 112 * s;
    l.ballY = 112 * s;
    l.ballR = 30 * s;
    l.trail = size >= 64 ? 3 : 1;
    const struct {
        double x, y;
        int colour;
    } row[] = {{44, 160, kGreen}, {100, 160, kRed}, {156, 160, kYellow}, {156, 104, kCyan}};
    for (const auto &b : row)
        l.blocks.push_back(
            Block{px(b.x), px(b.y), px(b.x + 56) - px(b.x), px(b.y + 56) - px(b.y), b.colour});
    return l;
}

Layout smallLayout(int size) {
    Layout l;
    if (size == 16) {
        l = Layout{0, 3.5, 0, 0, 7.5, 5, 3.6, 0, {}};
        l.blocks = {{2, 10, 6, 5, kRed}, {8, 10, 6, 5, kYellow}};
    } else {
        l = Layout{1, 6, 0, 0, 14, 11, 6, 0, {}};
        l.blocks = {{4, 20, 8, 8, kGreen}, {12, 20, 8, 8, kRed}, {20, 20, 8, 8, kYellow}};
    }
    return l;
}

bool inRoundedSquare(double x, double y, double lo, double hi, double r) {
    if (x < lo || y < lo || x >= hi || y >= hi)
        return false;
    const double cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
    const double cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Straight-alpha colour `top` laid over `under`.
Rgba over(Rgba under, Rgba top) {
    if (top.a == 255 || under.a == 0)
        return top;
    return mix(under, Rgba{top.r, top.g, top.b, 255}, top.a / 255.0);
}

// The block tile's look: white top and left edges, black bottom and right, an inner bevel when
// the block is large enough to show one.
Rgba blockAt(const Block &b, int x, int y) {
    const Rgba face = kBallColors[b.colour];
    const int e = b.w >= 32 ? b.w / 16 : 1;
    const int dx = x - b.x, dy = y - b.y;
    const int right = b.x + b.w - 1 - x, bottom = b.y + b.h - 1 - y;
    if (right < e || bottom < e)
        return kBlack;
    if (dx < e || dy < e)
        return kWhite;
    if (b.w >= 8) {
        if (right < 2 * e || bottom < 2 * e)
            return mix(face, kBlack, 0.35);
        if (dx < 2 * e || dy < 2 * e)
            return mix(face, kWhite, 0.35);
    }
    return face;
}

// The ball lit from the upper left, with a black rim and a glint, as the ball tiles have it.
Rgba ballAt(double cx, double cy, double r, double x, double y) {
    const double dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
    if (d2 > r * r)
        return Rgba{0, 0, 0, 0};
    const double rim = r < 5 ? 1.0 : r * 0.14;
    if (d2 > (r - rim) * (r - rim))
        return kBlack;
    const Rgba body = kBallColors[kRed];
    const double gx = dx + 0.4 * r, gy = dy + 0.4 * r, g = 0.22 * r;
    if (r >= 5 && gx * gx + gy * gy <= g * g)
        return mix(body, kWhite, 0.8);
    const double t = (dx + dy) / (1.5 * r); // -1 upper left .. +1 lower right
    return t < 0 ? mix(body, kWhite, -t * 0.4) : mix(body, kBlack, t * 0.5);
}

Rgba sceneAt(const Layout &l, int size, double x, double y) {
    const double lo = l.inset, hi = size - l.inset;
    if (!inRoundedSquare(x, y, lo, hi, l.radius))
        return Rgba{0, 0, 0, 0};
    // The floor, a little lighter at the top.
    const Rgba floorTop{64, 64, 142, 255}, floorBottom{38, 38, 96, 255};
    Rgba c = mix(floorTop, floorBottom, (y - lo) / (hi - lo));
    if (l.gridStep > 0) {
        // 2 px at 256, scaled with the drawing, but never thinner than a pixel.
        const double seam = std::max(1.0, size / 128.0);
        if (std::fmod(x - lo, l.gridStep) < seam || std::fmod(y - lo, l.gridStep) < seam)
            c = mix(c, kBlack, 0.3);
    }
    // The frame: red and white stripes like the field's walls, or a light rim when small.
    const double band = l.band > 0 ? l.band : 1;
    if (!inRoundedSquare(x, y, lo + band, hi - band, l.radius > band ? l.radius - band : 0)) {
        if (l.band > 0) {
            const double period = 2.5 * l.band;
            c = std::fmod(x + y, period) < period / 2 ? Rgba{204, 0, 0, 255} : kWhite;
        } else {
            c = Rgba{120, 120, 200, 255};
        }
    }
    for (const Block &b : l.blocks)
        if (x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h)
            c = blockAt(b, static_cast<int>(x), static_cast<int>(y));
    // The trail: fading, shrinking copies up and to the left, where the ball came from.
    for (int i = l.trail; i >= 1; --i) {
        const double step = 0.9 * l.ballR * i;
        Rgba ghost = ballAt(l.ballX - step, l.ballY - 1.3 * step, l.ballR * (1 - 0.12 * i), x, y);
        ghost.a = static_cast<uint8_t>(ghost.a * (0.55 - 0.15 * i));
        c = over(c, ghost);
    }
    return over(c, ballAt(l.ballX, l.ballY, l.ballR, x, y));
}

} // namespace

Image makeIcon(int size) {
    const Layout l = size >= 48 ? scaledLayout(size) : smallLayout(size);
    // Each pixel is the average of 8 x 8 samples, with alpha weighting the colours.
    constexpr int kSub = 8;
    Image img(size, size, 4, Rgba{0, 0, 0, 0});
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < kSub; ++j)
                for (int i = 0; i < kSub; ++i) {
                    const Rgba s = sceneAt(l, size, px + (i + 0.5) / kSub, py + (j + 0.5) / kSub);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            if (a == 0)
                continue;
            auto byte = [](double v) { return static_cast<uint8_t>(v + 0.5); };
            img.set(px, py, Rgba{byte(r / a), byte(g / a), byte(b / a), byte(a / (kSub * kSub))});
        }
    return img;
}

} // namespace imagegen
