// Animation strips: the zip burst (zip.png) and the fireball (explosion.png).
// Both are drawn on black; the game turns brightness into opacity, so black
// is see-through and bright parts cover the field. Everything here is pure
// arithmetic on fixed hashes: no clock, no library random numbers, no
// transcendental functions, so the output is the same on every run.
#include "generators.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imagegen {

namespace {

double clamp01(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}
double smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

uint32_t hash3(int x, int y, int z) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(z) * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

double lattice(int x, int y, int z) {
    return (hash3(x, y, z) & 0xffffff) / double(0xffffff);
}

// Smooth value noise in three dimensions, 0..1.
double valueNoise(double x, double y, double z) {
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y)),
              zi = static_cast<int>(std::floor(z));
    const double fx = smooth(x - xi), fy = smooth(y - yi), fz = smooth(z - zi);
    double v[2];
    for (int k = 0; k < 2; ++k) {
        const double a =
            lattice(xi, yi, zi + k) + (lattice(xi + 1, yi, zi + k) - lattice(xi, yi, zi + k)) * fx;
        const double b = lattice(xi, yi + 1, zi + k) +
                         (lattice(xi + 1, yi + 1, zi + k) - lattice(xi, yi + 1, zi + k)) * fx;
        v[k] = a + (b - a) * fy;
    }
    return v[0] + (v[1] - v[0]) * fz;
}

double fbm(double x, double y, double z) {
    double sum = 0.0, amp = 0.5, norm = 0.0;
    for (int o = 0; o < 4; ++o) {
        sum += amp * valueNoise(x, y, z);
        norm += amp;
        x *= 2.03;
        y *= 2.03;
        z *= 1.7;
        amp *= 0.5;
    }
    return sum / norm;
}

struct Stop {
    double t;
    double r, g, b;
};

// Black body style ramp: dark red, orange, yellow, white.
void firePalette(double t, double &r, double &g, double &b) {
    static const Stop stops[] = {
        {0.00, 0, 0, 0},      {0.18, 80, 8, 0},     {0.38, 190, 45, 0},
        {0.58, 255, 130, 15}, {0.78, 255, 215, 80}, {1.00, 255, 255, 225},
    };
    t = clamp01(t);
    for (size_t i = 1; i < sizeof stops / sizeof stops[0]; ++i) {
        if (t <= stops[i].t) {
            const Stop &a = stops[i - 1], &c = stops[i];
            const double u = (t - a.t) / (c.t - a.t);
            r = a.r + (c.r - a.r) * u;
            g = a.g + (c.g - a.g) * u;
            b = a.b + (c.b - a.b) * u;
            return;
        }
    }
    r = g = b = 255;
}

uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::min(255.0, std::max(0.0, v)) + 0.5);
}

// Tiny generator of our own for the sparks, seeded with a constant.
struct Lcg {
    uint32_t state;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 24);
    }
};

struct Spark {
    double dx, dy, speed;
};

} // namespace

Image makeZip() {
    constexpr int kSize = 32, kFrames = 8;
    Image img(kSize * kFrames, kSize, 3, kBlack);
    for (int f = 0; f < kFrames; ++f) {
        const double t = f / double(kFrames - 1);
        // Colour: deep blue, through sky blue, to white.
        double cr, cg, cb;
        if (t < 0.5) {
            const double u = t / 0.5;
            cr = 20 + (90 - 20) * u;
            cg = 40 + (150 - 40) * u;
            cb = 170 + (255 - 170) * u;
        } else {
            const double u = (t - 0.5) / 0.5;
            cr = 90 + (255 - 90) * u;
            cg = 150 + (255 - 150) * u;
            cb = 255;
        }
        const double outer = 3.0 + 12.0 * t, outerWidth = 1.2 + 1.4 * t;
        const double inner = outer * 0.55, innerWidth = 0.9 + 0.6 * t;
        const double core = 4.0 + 5.0 * t;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double dx = x + 0.5 - 16.0, dy = y + 0.5 - 16.0;
                const double d = std::sqrt(dx * dx + dy * dy);
                const auto bump = [d](double r, double w) {
                    const double u = (d - r) / w;
                    return u * u < 1.0 ? (1.0 - u * u) * (1.0 - u * u) : 0.0;
                };
                double v = bump(outer, outerWidth) * (0.6 + 0.4 * t);
                if (f >= 2)
                    v = std::max(v, bump(inner, innerWidth) * 0.45 * t);
                v = clamp01(v);
                // A paler glow where the ball was, fading as the rings leave.
                double glow = 0.0;
                if (d < core) {
                    const double c = 1.0 - d / core;
                    glow = c * c * (0.9 - 0.6 * t);
                }
                const double pr = std::max(cr * v, (cr + 255) / 2 * glow);
                const double pg = std::max(cg * v, (cg + 255) / 2 * glow);
                const double pb = std::max(cb * v, (cb + 255) / 2 * glow);
                img.set(f * kSize + x, y, Rgba{toByte(pr), toByte(pg), toByte(pb), 255});
            }
        }
    }
    return img;
}

Image makeExplosion() {
    constexpr int kSize = 64, kColumns = 4, kDrawnFrames = 14;
    Image img(kSize * kColumns, kSize * kColumns, 4, kBlack);

    Lcg rng{0x51ed270bu};
    Spark sparks[18];
    for (Spark &s : sparks) {
        double dx, dy, len2;
        do {
            dx = rng.next() * 2.0 - 1.0;
            dy = rng.next() * 2.0 - 1.0;
            len2 = dx * dx + dy * dy;
        } while (len2 < 0.05 || len2 > 1.0);
        const double len = std::sqrt(len2);
        s = Spark{dx / len, dy / len, 2.6 + 1.6 * rng.next()};
    }

    std::vector<double> rr(kSize * kSize), gg(kSize * kSize), bb(kSize * kSize);
    for (int f = 0; f < kDrawnFrames; ++f) {
        const double t = f / double(kDrawnFrames - 1);
        const double u = 1.0 - t;
        const double radius = 9.0 + 19.0 * (1.0 - u * u * u); // fast, then slowing
        // Heat falls as the fireball grows and burns out from the inside.
        const double heat = f == 0 ? 1.4 : clamp01(1.3 - 0.1 * f);
        const double burnout = -0.7 + 0.11 * f; // threshold of spent fuel
        const double smokeAmount = f < 2 ? 0.0 : clamp01((f - 2) / 4.0) * clamp01((14.0 - f) / 6.0);
        const double rise = 0.6 * f; // hot gas lifts
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const double dx = x + 0.5 - 32.0, dy = y + 0.5 - 32.0 + rise;
                const double d = std::sqrt(dx * dx + dy * dy);
                // Noise coordinates scale with the fireball so its lumps grow with it.
                const double nx = dx / radius * 2.0 + 10.0, ny = dy / radius * 2.0 + 10.0;
                const double n = fbm(nx, ny, f * 0.4);
                const double fine = fbm(nx * 2.5 + 5.0, ny * 2.5 + 5.0, f * 0.6);
                const double edge = d / radius;
                double fire = clamp01((1.0 - edge) * 1.5 + (n - 0.5) * 2.0);
                fire *= 0.7 + 0.6 * fine;                // flickering tongues
                fire *= clamp01((fine - burnout) * 2.5); // burnt-out holes
                double r, g, b;
                firePalette(fire * heat, r, g, b);
                if (f <= 1) {
                    // Flash: a white hot core.
                    const double c = clamp01(1.0 - d / (f == 0 ? 12.0 : 15.0));
                    r += 255 * c;
                    g += 245 * c;
                    b += 210 * c * c;
                }
                // Smoke: a grey cloud a little larger than the fire.
                const double sd = d / (radius * 1.2);
                const double sn = fbm(nx * 1.3 + 40.0, ny * 1.3 + 40.0, f * 0.3);
                double smoke = clamp01((1.0 - sd) * 1.3 + (sn - 0.5) * 1.8) * smokeAmount;
                smoke *= 1.0 - clamp01((r + g + b) / 350.0);
                r += 92 * smoke;
                g += 86 * smoke;
                b += 80 * smoke;
                // Fade towards the cell border so nothing is cut off hard.
                const double border = std::min(std::min(x + 0.5, kSize - x - 0.5),
                                               std::min(y + 0.5, kSize - y - 0.5));
                const double fade = clamp01(border / 7.0);
                rr[y * kSize + x] = r * fade;
                gg[y * kSize + x] = g * fade;
                bb[y * kSize + x] = b * fade;
            }
        }
        // Sparks fly out fast, slow down and cool from white to red.
        if (f >= 1 && f <= 8) {
            for (const Spark &s : sparks) {
                const double dist = 5.0 + s.speed * f * (1.0 - 0.04 * f);
                const double cool = clamp01(1.0 - (f - 1) / 8.0);
                for (int k = 0; k < 2; ++k) {
                    const double back = dist - k * 1.6;
                    const int px = static_cast<int>(std::floor(32.0 + s.dx * back));
                    const int py = static_cast<int>(std::floor(32.0 + s.dy * back));
                    if (px < 1 || py < 1 || px >= kSize - 1 || py >= kSize - 1)
                        continue;
                    double r, g, b;
                    firePalette((0.5 + 0.5 * cool) * (k ? 0.7 : 1.0), r, g, b);
                    double &tr = rr[py * kSize + px], &tg = gg[py * kSize + px],
                           &tb = bb[py * kSize + px];
                    tr = std::max(tr, r);
                    tg = std::max(tg, g);
                    tb = std::max(tb, b);
                }
            }
        }
        const int ox = (f % kColumns) * kSize, oy = (f / kColumns) * kSize;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                img.set(ox + x, oy + y,
                        Rgba{toByte(rr[y * kSize + x]), toByte(gg[y * kSize + x]),
                             toByte(bb[y * kSize + x]), 255});
    }
    // The last two frames stay black: the animation has faded out by then.
    return img;
}

} // namespace imagegen
