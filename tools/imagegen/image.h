// Plain 8-bit RGB/RGBA pictures and their PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagegen {

struct Rgba {
    uint8_t r, g, b, a;
};

inline bool operator==(Rgba x, Rgba y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline bool operator!=(Rgba x, Rgba y) {
    return !(x == y);
}

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
// Key colour of RGB pictures and background inside small-font glyphs.
constexpr Rgba kMagenta{255, 0, 255, 255};
// Width marker and cell filler of the font pictures.
constexpr Rgba kYellow{255, 255, 0, 255};

// Linear mix of two colours: t = 0 gives a, t = 1 gives b (alpha included).
Rgba mix(Rgba a, Rgba b, double t);
// Scales the colour channels by f (clamped), alpha unchanged.
Rgba scaled(Rgba c, double f);

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0; // 3 = RGB, 4 = RGBA
    std::vector<uint8_t> data;

    Image() = default;
    Image(int w, int h, int ch, Rgba fill);

    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);
    void fillRect(int x, int y, int w, int h, Rgba c);
};

// Writes an 8-bit, non-interlaced PNG with a fixed compression setup and no
// time or text chunks, so the same picture always gives the same bytes.
bool writePng(const std::string &path, const Image &img, std::string &error);
// Reads an 8-bit RGB or RGBA PNG; anything else is refused.
bool readPng(const std::string &path, Image &img, std::string &error);

} // namespace imagegen
