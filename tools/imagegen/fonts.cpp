// Glyph pictures of the two bitmap fonts, drawn from DejaVu outlines.
//
// Each glyph's outline is taken in font units and mapped into its cell by
// our own transform: a horizontal scale that fits the ink into the advance
// width the game expects, and a piecewise vertical scale that puts the
// baseline, x-height and cap height on whole pixel rows and squeezes
// descenders and tall marks into the rows the cell allows. Vertical stems
// lose weight when a glyph is narrowed a lot, so the outline is emboldened
// sideways by what the narrowing took away.
#include "generators.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace imagegen {

const std::array<int, 96> kLargeFontWidths = {
    18, 7,  6,  18, 27, 21, 18, 3,  13, 13, 18, 18, 3,  18, 3,  21, 20, 7,  20, 20, 17, 17, 17, 19,
    20, 16, 3,  3,  18, 18, 18, 27, 26, 22, 27, 26, 26, 23, 23, 21, 21, 9,  21, 19, 20, 27, 21, 26,
    27, 26, 25, 27, 24, 21, 21, 27, 21, 21, 23, 13, 21, 13, 18, 18, 3,  22, 27, 26, 26, 23, 23, 21,
    21, 9,  21, 19, 20, 27, 21, 26, 27, 26, 25, 27, 24, 21, 21, 27, 21, 21, 23, 17, 9,  17, 18, 0};

const std::array<int, 96> kSmallFontWidths = {
    5, 4,  6,  8,  9, 13, 9, 3,  5,  5, 5,  10, 3,  6, 3, 6,  8,  8, 8, 8,  8, 8,  8,  8,
    8, 8,  4,  4,  9, 10, 9, 8,  16, 9, 10, 10, 10, 9, 8, 11, 10, 3, 7, 10, 8, 12, 10, 11,
    9, 11, 10, 10, 8, 10, 9, 13, 9,  9, 9,  5,  4,  5, 0, 9,  1,  8, 9, 8,  8, 8,  5,  8,
    8, 4,  3,  8,  4, 12, 8, 8,  9,  9, 6,  8,  5,  8, 7, 11, 8,  8, 7, 5,  4, 5,  0,  1};

namespace {

struct FtLibrary {
    FT_Library lib = nullptr;
    ~FtLibrary() {
        if (lib)
            FT_Done_FreeType(lib);
    }
};

struct FtFace {
    FT_Face face = nullptr;
    ~FtFace() {
        if (face)
            FT_Done_Face(face);
    }
};

// How one font's glyphs sit in their cells.
struct Layout {
    int cellW, cellH;
    int inkTop, inkBottom; // first and last row strokes may use
    int baseline;          // first row below the baseline
    int capRows;           // cap height in rows
    int xRows;             // x-height in rows (0: scale it with the caps)
    int leftBearing;       // empty columns left of the ink
    int air;               // empty columns right of the ink, inside the width; it keeps
                           // the next glyph apart, as text is printed without spacing
    double maxStretch;     // how far a narrow glyph may be widened
    double stemUnits;      // typical stem width in font units, for emboldening
};

// Vertical map from font units (y up) to pixels above the baseline.
struct VerticalMap {
    double xUnits, capUnits; // knots in font units
    double xPx, capPx;       // where they land
    double aboveScale;       // scale above the cap height (tall marks)
    double belowScale;       // scale below the baseline (descenders)

    double operator()(double y) const {
        if (y < 0)
            return y * belowScale;
        if (y <= xUnits)
            return y * xPx / xUnits;
        if (y <= capUnits)
            return xPx + (y - xUnits) * (capPx - xPx) / (capUnits - xUnits);
        return capPx + (y - capUnits) * aboveScale;
    }
};

struct Coverage {
    int w = 0, h = 0;
    std::vector<uint8_t> a; // 0..255 per pixel, row 0 at the top
    uint8_t at(int x, int y) const { return a[static_cast<size_t>(y) * w + x]; }
};

bool loadFace(FT_Library lib, const std::string &path, FtFace &out, std::string &error) {
    if (FT_New_Face(lib, path.c_str(), 0, &out.face) != 0) {
        error = "cannot open font " + path;
        return false;
    }
    return true;
}

double unitsOf(FT_Face face, char c, bool top) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
        return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return top ? box.yMax : box.yMin;
}

// A glyph squeezed hard turns its dots into dashes. Dot-like contours (about
// as wide as tall) get their height cut back to match their new width, kept
// on the baseline if they sit there. Works in font units, before mapping.
void keepDotsRound(FT_Outline &outline, double sx, double bold, double pxPerUnit) {
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        FT_Pos x0 = outline.points[first].x, x1 = x0, y0 = outline.points[first].y, y1 = y0;
        for (int i = first; i <= last; ++i) {
            x0 = std::min(x0, outline.points[i].x);
            x1 = std::max(x1, outline.points[i].x);
            y0 = std::min(y0, outline.points[i].y);
            y1 = std::max(y1, outline.points[i].y);
        }
        const double wide = x1 - x0, high = y1 - y0;
        const double aspect = high > 0 ? wide / high : 0.0;
        if (aspect > 0.55 && aspect < 1.4) { // dots, and commas with their tails
            const double wantPx = std::max(2.0, (wide * sx + bold) * 1.4 / aspect);
            const double k = std::min(1.0, wantPx / (high * pxPerUnit));
            // Shrink towards the baseline what touches or crosses it.
            const double anchor = y0 <= 0 ? 0.0 : (y0 + y1) / 2.0;
            for (int i = first; i <= last; ++i)
                outline.points[i].y =
                    static_cast<FT_Pos>(std::lround(anchor + (outline.points[i].y - anchor) * k));
        }
        first = last + 1;
    }
}

// Draws character ch into a coverage map of one cell, its ink between
// columns leftBearing and width - air (narrow glyphs: 0 and width - 1).
// Returns false if FreeType fails.
bool renderGlyph(FT_Face face, int ch, int width, const Layout &lay, const VerticalMap &vmap,
                 double pxPerUnit, Coverage &cov, std::string &error) {
    cov.w = lay.cellW;
    cov.h = lay.cellH;
    cov.a.assign(static_cast<size_t>(cov.w) * cov.h, 0);
    if (FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) {
        error = "font has no glyph for character " + std::to_string(ch);
        return false;
    }
    FT_Outline &outline = face->glyph->outline;
    if (outline.n_points == 0)
        return true; // blank glyph such as the space
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);

    // Vertical placement, then squeeze descenders and tall marks to fit.
    VerticalMap v = vmap;
    const double room = lay.baseline - lay.inkTop; // rows above the baseline
    const double deep = lay.inkBottom + 1 - lay.baseline;
    if (box.yMin < 0 && -box.yMin * v.belowScale > deep)
        v.belowScale = deep / -box.yMin;
    if (box.yMax > v.capUnits && v(box.yMax) > room)
        v.aboveScale = (room - v.capPx) / (box.yMax - v.capUnits);
    if (v(box.yMax) > room) { // a glyph taller than the cap height overall
        const double s = room / v(box.yMax);
        v.xPx *= s;
        v.capPx *= s;
        v.aboveScale *= s;
    }

    // Horizontal scale: fit the ink, widening narrow glyphs only a little.
    const double inkUnits = std::max<double>(1, box.xMax - box.xMin);
    // Very narrow glyphs (dots, ticks) give up the left bearing and keep a
    // single column of air, or nothing would be left of them; the air of the
    // glyph before them keeps them apart.
    const bool narrow = width <= 6;
    const int bearing = narrow ? 0 : lay.leftBearing;
    const int air = narrow ? std::min(lay.air, 1) : lay.air;
    const double target = width - bearing - air;
    if (target <= 0)
        return true;
    double sx = std::min(pxPerUnit * lay.maxStretch, target / inkUnits);
    double bold = 0.0;
    // No emboldening for the narrowest glyphs: it would fill the gap of ".
    for (int pass = 0; pass < 3 && target >= 6; ++pass) {
        const double lost = std::max(0.0, 1.0 - sx / pxPerUnit);
        bold = std::min(lay.stemUnits * pxPerUnit * lost * 0.6, 0.5 * target);
        sx = std::min(pxPerUnit * lay.maxStretch, (target - bold) / inkUnits);
    }
    const double inkPx = inkUnits * sx + bold;
    const double left = bearing + std::max(0.0, (target - inkPx) / 2.0);

    if (sx < pxPerUnit * 0.6)
        keepDotsRound(outline, sx, bold, pxPerUnit);

    // Map every point into 26.6 pixel coordinates of the cell (y up from the
    // cell's bottom edge), as the rasterizer wants them.
    for (int i = 0; i < outline.n_points; ++i) {
        const double x = (outline.points[i].x - box.xMin) * sx;
        const double y = (lay.cellH - lay.baseline) + v(outline.points[i].y);
        outline.points[i].x = static_cast<FT_Pos>(std::lround(x * 64.0));
        outline.points[i].y = static_cast<FT_Pos>(std::lround(y * 64.0));
    }
    if (bold > 0.0)
        FT_Outline_EmboldenXY(&outline, static_cast<FT_Pos>(std::lround(bold * 64.0)), 0);
    // Put the ink's left edge exactly where it belongs, however emboldening
    // moved it.
    FT_Outline_Get_CBox(&outline, &box);
    FT_Outline_Translate(&outline, static_cast<FT_Pos>(std::lround(left * 64.0)) - box.xMin, 0);

    std::vector<uint8_t> buf(cov.a.size(), 0);
    FT_Bitmap bmp{};
    bmp.rows = static_cast<unsigned>(cov.h);
    bmp.width = static_cast<unsigned>(cov.w);
    bmp.pitch = cov.w;
    bmp.buffer = buf.data();
    bmp.num_grays = 256;
    bmp.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Library lib = face->glyph->library;
    if (FT_Outline_Get_Bitmap(lib, &outline, &bmp) != 0) {
        error = "rasterizing character " + std::to_string(ch) + " failed";
        return false;
    }
    cov.a.swap(buf);
    return true;
}

// Everything the two fonts share: open the face, derive the vertical map.
struct FontSource {
    FtLibrary lib;
    FtFace face;
    VerticalMap vmap{};
    double pxPerUnit = 0;

    bool open(const std::string &path, const Layout &lay, std::string &error) {
        if (FT_Init_FreeType(&lib.lib) != 0) {
            error = "FreeType did not start";
            return false;
        }
        if (!loadFace(lib.lib, path, face, error))
            return false;
        const double capUnits = unitsOf(face.face, 'H', true);
        const double xUnits = unitsOf(face.face, 'x', true);
        pxPerUnit = lay.capRows / capUnits;
        vmap.capUnits = capUnits;
        vmap.xUnits = xUnits;
        vmap.capPx = lay.capRows;
        vmap.xPx = lay.xRows > 0 ? lay.xRows : xUnits * pxPerUnit;
        vmap.aboveScale = pxPerUnit;
        vmap.belowScale = pxPerUnit;
        return true;
    }
};

// The large font's "1" is only seven columns wide, too narrow for the
// outline's foot and flag to survive the squeeze; it is drawn as a stem with
// a diagonal flag instead. It keeps the font's air on the right, so a "."
// after it stays a dot of its own, and gives up the left bearing instead.
void drawNarrowOne(Coverage &cov, int width, const Layout &lay) {
    std::fill(cov.a.begin(), cov.a.end(), uint8_t(0));
    const auto ink = [&cov](int x, int y) { cov.a[static_cast<size_t>(y) * cov.w + x] = 255; };
    const int top = lay.baseline - lay.capRows;
    const int right = width - lay.air; // first column of air
    for (int y = top; y < lay.baseline; ++y)
        for (int x = right - 3; x < right; ++x)
            ink(x, y);
    for (int k = 0; k < 2; ++k) { // the flag, two columns falling to the left
        const int x = right - 4 - k;
        for (int y = top + 1 + 2 * k; y < top + 2 * k + 5; ++y)
            ink(x, y);
    }
}

// Ink the cell would lose: right of the advance width (the loader clears
// it) or outside the stroke rows.
bool inkOutside(const Coverage &cov, int width, const Layout &lay, uint8_t visible) {
    for (int y = 0; y < cov.h; ++y)
        for (int x = 0; x < cov.w; ++x)
            if (cov.at(x, y) >= visible && (x >= width || y < lay.inkTop || y > lay.inkBottom))
                return true;
    return false;
}

} // namespace

bool makeLargeFont(const std::string &fontDir, Image &out, std::string &error) {
    // 64 x 48 cells; capitals fill rows 4 to 27 and rows 28 to 33 are left
    // to descenders and commas, so small print 30 units lower stays clear.
    // The advance widths suit taller capitals, so glyphs may widen further
    // to keep filling them. Two columns of air on the right keep a "." or
    // "," clear of the glyph before it.
    const Layout lay{64, 48, 3, 33, 28, 24, 0, 1, 2, 1.35, 330};
    FontSource src;
    if (!src.open(fontDir + "/DejaVuSansCondensed-Bold.ttf", lay, error))
        return false;
    const Rgba clear{0, 0, 0, 0}; // not white: white pixels become strokes
    out = Image(16 * lay.cellW, 6 * lay.cellH, 4, clear);
    for (int i = 0; i < 96; ++i) {
        const int ch = 32 + i;
        const int width = kLargeFontWidths[i];
        const int ox = (i % 16) * lay.cellW, oy = (i / 16) * lay.cellH;
        // The same capitals serve for lower case.
        const int shape = (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
        Coverage cov;
        if (ch != 127 &&
            !renderGlyph(src.face.face, shape, width, lay, src.vmap, src.pxPerUnit, cov, error))
            return false;
        if (ch == '1')
            drawNarrowOne(cov, width, lay);
        if (ch != 127 && inkOutside(cov, width, lay, 128)) {
            error = "large font: character " + std::to_string(ch) + " does not fit its cell";
            return false;
        }
        for (int y = 0; y < lay.cellH; ++y) {
            for (int x = 0; x < lay.cellW; ++x) {
                Rgba c = clear;
                if (x >= width)
                    c = kYellow;
                else if (ch != 127 && y >= lay.inkTop && y <= lay.inkBottom && cov.at(x, y) >= 128)
                    c = kWhite;
                out.set(ox + x, oy + y, c);
            }
        }
    }
    return true;
}

bool makeSmallFont(const std::string &fontDir, Image &out, std::string &error) {
    // 48 x 32 cells; the glyph band is rows 0 to 16 with strokes in 1 to 16.
    const Layout lay{48, 32, 1, 16, 13, 10, 8, 0, 1, 1.1, 330};
    FontSource src;
    if (!src.open(fontDir + "/DejaVuSansCondensed-Bold.ttf", lay, error))
        return false;
    constexpr int kBandRows = 17;
    out = Image(16 * lay.cellW, 8 * lay.cellH, 4, kYellow);
    for (int i = 0; i < 96; ++i) {
        const int ch = 32 + i;
        const int width = kSmallFontWidths[i];
        const int ox = (i % 16) * lay.cellW, oy = (i / 16) * lay.cellH;
        if (ch == '~')
            continue; // width 0 marked by yellow at the very start
        Coverage cov;
        if (width > 1 &&
            !renderGlyph(src.face.face, ch, width, lay, src.vmap, src.pxPerUnit, cov, error))
            return false;
        if (width > 1 && inkOutside(cov, width, lay, 1)) {
            error = "small font: character " + std::to_string(ch) + " does not fit its cell";
            return false;
        }
        for (int y = 0; y < kBandRows; ++y) {
            for (int x = 0; x <= width; ++x) {
                Rgba c = kMagenta;
                if (x == width) {
                    c = kWhite; // the band that ends the glyph
                } else if (width > 1 && y >= lay.inkTop && y <= lay.inkBottom) {
                    const uint8_t a = cov.at(x, y);
                    if (a > 0)
                        c = Rgba{a, a, a, 255}; // edges shade to black
                }
                out.set(ox + x, oy + y, c);
            }
        }
    }
    return true;
}

} // namespace imagegen
