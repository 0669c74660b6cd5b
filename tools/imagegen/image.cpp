/*
 * Holds pictures as one tightly packed byte array, row 0 first, and moves them to and from PNG
 * files through libpng. Drawing goes through set, which fillRect and the filling constructor also
 * use, so clipping and the choice between three and four channels are settled there. Colour
 * arithmetic is done in double and brought back to bytes by clampByte. Both PNG functions report
 * failure by returning false with a message in error, and libpng's own errors arrive by a jump
 * back to setjmp.
 */
#include "image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace imagegen {

namespace {

// Rounds to nearest by adding 0.5 before the cast truncates, so 127.5 gives 128. The limits are
// tested first because converting an out-of-range double to uint8_t is undefined.
uint8_t clampByte(double v) {
    if (v <= 0.0)
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<uint8_t>(v + 0.5);
}

struct FileCloser {
    void operator()(FILE *f) const {
        if (f)
            fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

} // namespace

Rgba mix(Rgba a, Rgba b, double t) {
    return Rgba{clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t),
                clampByte(a.b + (b.b - a.b) * t), clampByte(a.a + (b.a - a.a) * t)};
}

Rgba scaled(Rgba c, double f) {
    return Rgba{clampByte(c.r * f), clampByte(c.g * f), clampByte(c.b * f), c.a};
}

Image::Image(int w, int h, int ch, Rgba fill) : width(w), height(h), channels(ch) {
    data.resize(static_cast<size_t>(w) * h * ch);
    fillRect(0, 0, w, h, fill);
}

// Unlike set, this does not test the coordinates; the caller must stay inside the picture. RGB
// pixels read back as opaque.
Rgba Image::get(int x, int y) const {
    const uint8_t *p = &data[(static_cast<size_t>(y) * width + x) * channels];
    return Rgba{p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t(255)};
}

void Image::set(int x, int y, Rgba c) {
    // Pixels outside are dropped silently, so shapes may overhang the edges.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint8_t *p = &data[(static_cast<size_t>(y) * width + x) * channels];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    if (channels == 4)
        p[3] = c.a;
}

void Image::fillRect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            set(i, j, c);
}

bool writePng(const std::string &path, const Image &img, std::string &error) {
    FilePtr file(fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot create " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null info covers both failed allocations, as it stays null when png is null.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng setup failed";
        return false;
    }
    // libpng jumps back here on errors in the calls below. The file, png and info are all set
    // before this point and not reassigned, so they can still be released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed writing " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_compression_level(png, 9);
    png_set_compression_strategy(png, 0);
    png_set_IHDR(png, info, img.width, img.height, 8,
                 img.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(img.width) * img.channels;
    for (int y = 0; y < img.height; ++y)
        png_write_row(png, img.data.data() + stride * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, and FileCloser ignores the result of fclose.
    if (fflush(file.get()) != 0) {
        error = "write error on " + path;
        return false;
    }
    return true;
}

bool readPng(const std::string &path, Image &img, std::string &error) {
    FilePtr file(fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "libpng setup failed";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "libpng failed reading " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int interlace = png_get_interlace_type(png, info);
    if (depth != 8 || interlace != PNG_INTERLACE_NONE ||
        (type != PNG_COLOR_TYPE_RGB && type != PNG_COLOR_TYPE_RGBA)) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": not an 8-bit non-interlaced RGB or RGBA picture";
        return false;
    }
    img.width = static_cast<int>(png_get_image_width(png, info));
    img.height = static_cast<int>(png_get_image_height(png, info));
    img.channels = type == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    const size_t stride = static_cast<size_t>(img.width) * img.channels;
    img.data.resize(stride * img.height);
    png_bytepp rows = png_get_rows(png, info);
    // The rows belong to libpng's structures, so they are copied before those are destroyed.
    for (int y = 0; y < img.height; ++y)
        std::copy(rows[y], rows[y] + stride, img.data.begin() + stride * y);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace imagegen
