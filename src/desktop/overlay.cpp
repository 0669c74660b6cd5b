// The log overlay: a band of the last lines printed, drawn in the overlay's own font with a
// shadow, each line fading out at the end of its time.
#include "overlay.h"

#include <algorithm>
#include <vector>

namespace overlayfont {

namespace {

constexpr int kFirst = 32, kLast = 126, kGlyphs = kLast - kFirst + 1;
constexpr int kPerStrip = 12; // glyphs side by side in a strip of the sheet below

// The glyphs, drawn here: strips of twelve, '#' ink, '.' none, a space between glyphs. The
// capitals fill the first seven rows; descenders take the last two.
// clang-format off
constexpr const char *kSheet[] = {
    //         !     "     #     $     %     &     '     (     )     *     +
    "..... ..#.. .#.#. .#.#. ..#.. ##... .##.. ..#.. ...#. .#... ..... .....",
    "..... ..#.. .#.#. .#.#. .#### ##..# #..#. ..#.. ..#.. ..#.. ..#.. ..#..",
    "..... ..#.. .#.#. ##### #.#.. ...#. #.#.. .#... .#... ...#. #.#.# ..#..",
    "..... ..#.. ..... .#.#. .###. ..#.. .#... ..... .#... ...#. .###. #####",
    "..... ..#.. ..... ##### ..#.# .#... #.#.# ..... .#... ...#. #.#.# ..#..",
    "..... ..... ..... .#.#. ####. #..## #..#. ..... ..#.. ..#.. ..#.. ..#..",
    "..... ..#.. ..... .#.#. ..#.. ...## .##.# ..... ...#. .#... ..... .....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    //   ,     -     .     /     0     1     2     3     4     5     6     7
    "..... ..... ..... ....# .###. ..#.. .###. ##### ...#. ##### ..##. #####",
    "..... ..... ..... ....# #...# .##.. #...# ...#. ..##. #.... .#... ....#",
    "..... ..... ..... ...#. #..## #.#.. ....# ..#.. .#.#. ####. #.... ...#.",
    "..... ##### ..... ..#.. #.#.# ..#.. ...#. ...#. #..#. ....# ####. ..#..",
    "..... ..... ..... .#... ##..# ..#.. ..#.. ....# ##### ....# #...# .#...",
    ".##.. ..... .##.. #.... #...# ..#.. .#... #...# ...#. #...# #...# .#...",
    ".##.. ..... .##.. #.... .###. ##### ##### .###. ...#. .###. .###. .#...",
    "..#.. ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    ".#... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    //   8     9     :     ;     <     =     >     ?     @     A     B     C
    ".###. .###. ..... ..... ...#. ..... .#... .###. .###. .###. ####. .###.",
    "#...# #...# ..... ..... ..#.. ..... ..#.. #...# #...# #...# #...# #...#",
    "#...# #...# .##.. .##.. .#... ##### ...#. ....# #.### #...# #...# #....",
    ".###. .#### .##.. .##.. #.... ..... ....# ...#. #.#.# ##### ####. #....",
    "#...# ....# ..... ..... .#... ##### ...#. ..#.. #.### #...# #...# #....",
    "#...# ...#. .##.. .##.. ..#.. ..... ..#.. ..... #.... #...# #...# #...#",
    ".###. .##.. .##.. .##.. ...#. ..... .#... ..#.. .#### #...# ####. .###.",
    "..... ..... ..... ..#.. ..... ..... ..... ..... ..... ..... ..... .....",
    "..... ..... ..... .#... ..... ..... ..... ..... ..... ..... ..... .....",
    //   D     E     F     G     H     I     J     K     L     M     N     O
    "###.. ##### ##### .###. #...# .###. ..### #...# #.... #...# #...# .###.",
    "#..#. #.... #.... #...# #...# ..#.. ...#. #..#. #.... ##.## #...# #...#",
    "#...# #.... #.... #.... #...# ..#.. ...#. #.#.. #.... #.#.# ##..# #...#",
    "#...# ####. ####. #.### ##### ..#.. ...#. ##... #.... #.#.# #.#.# #...#",
    "#...# #.... #.... #...# #...# ..#.. ...#. #.#.. #.... #...# #..## #...#",
    "#..#. #.... #.... #...# #...# ..#.. #..#. #..#. #.... #...# #...# #...#",
    "###.. ##### #.... .#### #...# .###. .##.. #...# ##### #...# #...# .###.",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    //   P     Q     R     S     T     U     V     W     X     Y     Z     [
    "####. .###. ####. .#### ##### #...# #...# #...# #...# #...# ##### .###.",
    "#...# #...# #...# #.... ..#.. #...# #...# #...# #...# #...# ....# .#...",
    "#...# #...# #...# #.... ..#.. #...# #...# #...# .#.#. .#.#. ...#. .#...",
    "####. #...# ####. .###. ..#.. #...# #...# #.#.# ..#.. ..#.. ..#.. .#...",
    "#.... #.#.# #.#.. ....# ..#.. #...# #...# #.#.# .#.#. ..#.. .#... .#...",
    "#.... #..#. #..#. ....# ..#.. #...# .#.#. #.#.# #...# ..#.. #.... .#...",
    "#.... .##.# #...# ####. ..#.. .###. ..#.. .#.#. #...# ..#.. ##### .###.",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .....",
    //   \     ]     ^     _     `     a     b     c     d     e     f     g
    "#.... .###. ..#.. ..... .#... ..... #.... ..... ....# ..... ..##. .....",
    "#.... ...#. .#.#. ..... ..#.. ..... #.... ..... ....# ..... .#... .....",
    ".#... ...#. #...# ..... ..... .###. #.##. .###. .##.# .###. ###.. .##.#",
    "..#.. ...#. ..... ..... ..... ....# ##..# #...# #..## #...# .#... #..##",
    "...#. ...#. ..... ..... ..... .#### #...# #.... #...# ##### .#... #...#",
    "....# ...#. ..... ..... ..... #...# ##..# #...# #..## #.... .#... #..##",
    "....# .###. ..... ..... ..... .#### #.##. .###. .##.# .###. .#... .##.#",
    "..... ..... ..... ##### ..... ..... ..... ..... ..... ..... ..... ....#",
    "..... ..... ..... ..... ..... ..... ..... ..... ..... ..... ..... .###.",
    //   h     i     j     k     l     m     n     o     p     q     r     s
    "#.... ..#.. ...#. #.... .##.. ..... ..... ..... ..... ..... ..... .....",
    "#.... ..... ..... #.... ..#.. ..... ..... ..... ..... ..... ..... .....",
    "#.##. .##.. ..##. #..#. ..#.. ##.#. #.##. .###. #.##. .##.# #.##. .####",
    "##..# ..#.. ...#. #.#.. ..#.. #.#.# ##..# #...# ##..# #..## ##..# #....",
    "#...# ..#.. ...#. ##... ..#.. #.#.# #...# #...# #...# #...# #.... .###.",
    "#...# ..#.. ...#. #.#.. ..#.. #.#.# #...# #...# ##..# #..## #.... ....#",
    "#...# .###. ...#. #..#. .###. #.#.# #...# .###. #.##. .##.# #.... ####.",
    "..... ..... #..#. ..... ..... ..... ..... ..... #.... ....# ..... .....",
    "..... ..... .##.. ..... ..... ..... ..... ..... #.... ....# ..... .....",
    //   t     u     v     w     x     y     z     {     |     }     ~
    ".#... ..... ..... ..... ..... ..... ..... ...## ..#.. ##... .....",
    ".#... ..... ..... ..... ..... ..... ..... ..#.. ..#.. ..#.. .....",
    "####. #...# #...# #...# #...# #...# ##### ..#.. ..#.. ..#.. .#...",
    ".#... #...# #...# #...# .#.#. #...# ...#. .#... ..#.. ...#. #.#.#",
    ".#... #...# #...# #.#.# ..#.. #...# ..#.. ..#.. ..#.. ..#.. ...#.",
    ".#..# #..## .#.#. #.#.# .#.#. #..## .#... ..#.. ..#.. ..#.. .....",
    "..##. .##.# ..#.. .#.#. #...# .##.# ##### ...## ..#.. ##... .....",
    "..... ..... ..... ..... ..... ....# ..... ..... ..#.. ..... .....",
    "..... ..... ..... ..... ..... .###. ..... ..... ..... ..... .....",
};
// clang-format on

constexpr int kStrips = (kGlyphs + kPerStrip - 1) / kPerStrip;
static_assert(sizeof(kSheet) / sizeof(kSheet[0]) == kStrips * kGlyphHeight,
              "every strip has a row of text for each pixel row");

constexpr int glyphsInStrip(int strip) {
    return strip == kStrips - 1 ? kGlyphs - strip * kPerStrip : kPerStrip;
}

// Each row of the sheet holds its strip's glyphs and nothing else.
constexpr bool sheetWellFormed() {
    for (int r = 0; r < kStrips * kGlyphHeight; r++) {
        const char *row = kSheet[r];
        const int length = glyphsInStrip(r / kGlyphHeight) * (kGlyphWidth + 1) - 1;
        for (int x = 0; x < length; x++) {
            const bool gap = x % (kGlyphWidth + 1) == kGlyphWidth;
            if (gap ? row[x] != ' ' : row[x] != '#' && row[x] != '.')
                return false;
        }
        if (row[length] != '\0')
            return false;
    }
    return true;
}
static_assert(sheetWellFormed(), "a glyph of the sheet is not 5 by 9 of '#' and '.'");

struct Font {
    uint8_t rows[kGlyphs][kGlyphHeight];
};

constexpr Font buildFont() {
    Font font = {};
    for (int g = 0; g < kGlyphs; g++)
        for (int y = 0; y < kGlyphHeight; y++) {
            const char *row = kSheet[g / kPerStrip * kGlyphHeight + y];
            uint8_t bits = 0;
            for (int x = 0; x < kGlyphWidth; x++)
                if (row[g % kPerStrip * (kGlyphWidth + 1) + x] == '#')
                    bits |= (uint8_t)(0x10 >> x);
            font.rows[g][y] = bits;
        }
    return font;
}
constexpr Font kFont = buildFont();

} // namespace

uint8_t glyphRow(unsigned char c, int y) {
    if (y < 0 || y >= kGlyphHeight)
        return 0;
    if (c < kFirst || c > kLast)
        c = '?';
    return kFont.rows[c - kFirst][y];
}

} // namespace overlayfont

namespace {

// The layout in font pixels, each drawn as a square of scale x scale picture pixels: a glyph and
// a column for its shadow to a character, a row above the glyph and one for its shadow to a
// line, and a margin of band above and below.
constexpr int kAdvance = overlayfont::kGlyphWidth + 1;
constexpr int kLineHeight = overlayfont::kGlyphHeight + 2;
constexpr int kMarginX = 3;
constexpr int kPadY = 1;
// Light text with a black shadow, over a band that darkens what lies under it.
constexpr uint32_t kTextColor = 0xF0F0E8;
constexpr uint32_t kShadowColor = 0x000000;
constexpr uint32_t kBandColor = 0x000000;
constexpr int kBandOpacity = 160; // of 256
constexpr int kSignOpacity = 200; // of 256
constexpr int kCardOpacity = 236; // of 256: the card is read at length, the game stands still

// How opaque a line shown at SHOWNMS is at NOWMS, of 256: 0 once its time is over.
int opacityAt(uint64_t shownMs, uint64_t nowMs) {
    const uint64_t age = nowMs > shownMs ? nowMs - shownMs : 0;
    if (age >= LogOverlay::kShowMs)
        return 0;
    const uint64_t left = LogOverlay::kShowMs - age;
    if (left >= LogOverlay::kFadeMs)
        return 256;
    return (int)((left * 256 + LogOverlay::kFadeMs - 1) / LogOverlay::kFadeMs);
}

// LINE in printable ASCII: a tab as a space, a UTF-8 character or any other byte as '?', no
// spaces at the end.
std::string printableText(const std::string &line) {
    std::string text;
    bool inCharacter = false; // after the first byte of a character beyond ASCII
    for (unsigned char c : line) {
        const bool continuation = c >= 0x80 && c <= 0xBF;
        if (continuation && inCharacter)
            continue;
        inCharacter = c >= 0x80;
        text += c == '\t' ? ' ' : c >= 32 && c <= 126 ? (char)c : '?';
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// TEXT in rows of at most MAXCHARS characters, broken at spaces where it can be; no more than
// MAXROWS of them, so that the rest of a long text is never looked at. A row's space is looked
// for in that row alone, so that the work grows with what is wrapped, not with its square.
std::vector<std::string> wrapped(const std::string &text, int maxChars, size_t maxRows,
                                 size_t *looked) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (at < text.size() && rows.size() < maxRows) {
        size_t end = at + (size_t)maxChars;
        if (end >= text.size()) {
            rows.push_back(text.substr(at));
            *looked += text.size() - at;
            break;
        }
        // The last space of the row, or the one just after it.
        size_t space = end;
        while (space > at && text[space] != ' ')
            space--;
        *looked += end - space + 1;
        if (space > at)
            end = space;
        rows.push_back(text.substr(at, end - at));
        *looked += end - at;
        at = end;
        while (at < text.size() && text[at] == ' ')
            at++;
    }
    return rows;
}

// TEXT in at most MAXCHARS characters. One that is longer keeps its start and its reason (what
// follows its last ": ") around "..."; without a reason that fits, its start and its end.
std::string fitted(const std::string &text, int maxChars, size_t *looked) {
    if ((int)text.size() <= maxChars)
        return text;
    if (maxChars <= 3)
        return text.substr(0, (size_t)std::max(maxChars, 0));
    const size_t reason = text.rfind(": ");
    const size_t room = (size_t)maxChars - 3;
    const size_t start = 16; // the least of the start kept beside a reason
    *looked += text.size() - (reason == std::string::npos ? 0 : reason) + room;
    if (reason != std::string::npos && reason > 0 && text.size() - reason + start <= room)
        return text.substr(0, room - (text.size() - reason)) + "..." + text.substr(reason);
    const size_t head = room / 2;
    const size_t tail = room - head;
    return text.substr(0, head) + "..." + text.substr(text.size() - tail);
}

} // namespace

std::vector<std::string> overlayRows(const std::string &text, int maxChars, int maxRows,
                                     size_t *looked) {
    size_t ignored = 0;
    if (!looked)
        looked = &ignored;
    if (maxChars <= 0 || maxRows <= 0)
        return {};
    // One row more than shows tells a text that needs more.
    std::vector<std::string> rows = wrapped(text, maxChars, (size_t)maxRows + 1, looked);
    if ((int)rows.size() <= maxRows)
        return rows;
    // Cut to what fills the rows, then wrapped again; broken where the rows end when the
    // spaces fall badly.
    std::string cut = fitted(text, maxChars * maxRows, looked);
    rows = wrapped(cut, maxChars, (size_t)maxRows + 1, looked);
    if ((int)rows.size() <= maxRows)
        return rows;
    rows.clear();
    for (size_t at = 0; at < cut.size(); at += (size_t)maxChars)
        rows.push_back(cut.substr(at, (size_t)maxChars));
    return rows;
}

namespace {

// UNDER mixed with COLOR by ALPHA of 256; the alpha byte of UNDER stays.
uint32_t blend(uint32_t under, uint32_t color, int alpha) {
    uint32_t out = under & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int u = (int)(under >> shift & 0xFF);
        const int c = (int)(color >> shift & 0xFF);
        out |= (uint32_t)(u + (c - u) * alpha / 256) << shift;
    }
    return out;
}

// A picture to draw on, which keeps every write inside it.
struct Canvas {
    uint32_t *pixels;
    int width;
    int height;

    void box(int left, int top, int right, int bottom, uint32_t color, int alpha) const {
        for (int y = std::max(top, 0); y < std::min(bottom, height); y++)
            for (int x = std::max(left, 0); x < std::min(right, width); x++)
                pixels[(size_t)y * width + x] = blend(pixels[(size_t)y * width + x], color, alpha);
    }

    void rows(int top, int bottom, uint32_t color, int alpha) const {
        box(0, top, width, bottom, color, alpha);
    }

    // S at LEFT, TOP in glyphs of SCALE x SCALE pixels.
    void text(int left, int top, const std::string &s, int scale, uint32_t color, int alpha) const {
        for (size_t i = 0; i < s.size(); i++)
            for (int gy = 0; gy < overlayfont::kGlyphHeight; gy++) {
                const uint8_t bits = overlayfont::glyphRow((unsigned char)s[i], gy);
                for (int gx = 0; gx < overlayfont::kGlyphWidth; gx++)
                    if (bits & (0x10 >> gx)) {
                        const int x = left + ((int)i * kAdvance + gx) * scale;
                        box(x, top + gy * scale, x + scale, top + (gy + 1) * scale, color, alpha);
                    }
            }
    }

    // S with its shadow a font pixel to the right and below.
    void shadowedText(int left, int top, const std::string &s, int scale, int alpha) const {
        // The shadow of the whole text first, so that it never covers a neighbour's ink.
        text(left + scale, top + scale, s, scale, kShadowColor, alpha);
        text(left, top, s, scale, kTextColor, alpha);
    }
};

} // namespace

int overlayScale(int width) {
    return width >= 480 ? 2 : 1;
}

void LogOverlay::add(const std::string &line, uint64_t nowMs) {
    std::string text = printableText(line);
    if (text.find_first_not_of(' ') == std::string::npos)
        return;
    while (!entries_.empty() && opacityAt(entries_.front().shownMs, nowMs) == 0)
        entries_.pop_front();
    if (!entries_.empty() && entries_.back().text == text) {
        entries_.back().count++;
        entries_.back().shownMs = nowMs;
        return;
    }
    entries_.push_back({std::move(text), 1, nowMs});
    while (entries_.size() > kMaxLines)
        entries_.pop_front();
}

void LogOverlay::draw(uint32_t *pixels, int width, int height, uint64_t nowMs) const {
    if (!pixels || width <= 0 || height <= 0)
        return;
    const int scale = overlayScale(width);
    const int maxChars = (width / scale - 2 * kMarginX) / kAdvance;
    // The rows of the lines shown, newest last; an older line that no longer fits gives way.
    struct Row {
        std::string text;
        int alpha;
    };
    std::vector<Row> shown;
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        const int alpha = opacityAt(entry->shownMs, nowMs);
        if (alpha == 0)
            continue;
        std::string text = entry->text;
        if (entry->count > 1)
            text += " (x" + std::to_string(entry->count) + ")";
        std::vector<std::string> rows = overlayRows(text, maxChars, kRowsPerLine);
        if (rows.size() + shown.size() > kMaxRows)
            break;
        for (auto row = rows.rbegin(); row != rows.rend(); ++row)
            shown.push_back({*row, alpha});
    }
    std::reverse(shown.begin(), shown.end());
    const Canvas canvas = {pixels, width, height};
    const int count = (int)shown.size();
    const int line = kLineHeight * scale, pad = kPadY * scale;
    for (int k = 0; k < count; k++) {
        const int top = height - pad - (count - k) * line;
        canvas.rows(top - (k == 0 ? pad : 0), top + line + (k == count - 1 ? pad : 0), kBandColor,
                    shown[(size_t)k].alpha * kBandOpacity / 256);
        canvas.shadowedText(kMarginX * scale, top + scale, shown[(size_t)k].text, scale,
                            shown[(size_t)k].alpha);
    }
}

bool LogOverlay::visible(uint64_t nowMs) const {
    for (const Entry &entry : entries_)
        if (opacityAt(entry.shownMs, nowMs) > 0)
            return true;
    return false;
}

void drawSign(uint32_t *pixels, int width, int height, const std::string &line, SignPlace place) {
    if (!pixels || width <= 0 || height <= 0)
        return;
    const int scale = overlayScale(width) * (place == SignPlace::Middle ? 2 : 1);
    const std::string text = printableText(line);
    const int textWidth = ((int)text.size() * kAdvance - 1) * scale;
    const int textHeight = (overlayfont::kGlyphHeight - 2) * scale; // to the capitals' foot
    const int margin = 3 * scale;
    int left = 7 * scale, top = 7 * scale; // in line with the status lines
    if (place == SignPlace::Middle) {
        left = (width - textWidth) / 2;
        top = (height - textHeight) / 2;
    }
    const Canvas canvas = {pixels, width, height};
    canvas.box(left - margin, top - margin, left + textWidth + margin + scale,
               top + textHeight + margin + scale, kBandColor, kSignOpacity);
    canvas.shadowedText(left, top, text, scale, 256);
}

void drawImage(uint32_t *pixels, int width, int height, const uint32_t *image, int imageWidth,
               int imageHeight, int x, int y, int shownWidth, int shownHeight) {
    if (!pixels || !image || imageWidth <= 0 || imageHeight <= 0 || shownWidth <= 0 ||
        shownHeight <= 0)
        return;
    for (int dy = std::max(0, -y); dy < shownHeight && y + dy < height; dy++)
        for (int dx = std::max(0, -x); dx < shownWidth && x + dx < width; dx++) {
            const uint32_t texel = image[(size_t)(dy * imageHeight / shownHeight) * imageWidth +
                                         (size_t)(dx * imageWidth / shownWidth)];
            uint32_t &out = pixels[(size_t)(y + dy) * width + x + dx];
            out = blend(out, texel & 0xFFFFFF, (int)(texel >> 24) * 256 / 255);
        }
}

void drawCard(uint32_t *pixels, int width, int height, const std::vector<std::string> &rows) {
    if (!pixels || width <= 0 || height <= 0 || rows.empty())
        return;
    std::vector<std::string> first, second;
    size_t firstChars = 0, spanChars = 0;
    for (const std::string &row : rows) {
        const size_t tab = row.find('\t');
        first.push_back(printableText(row.substr(0, tab)));
        second.push_back(tab == std::string::npos ? "" : printableText(row.substr(tab + 1)));
        if (tab == std::string::npos)
            spanChars = std::max(spanChars, first.back().size());
        else
            firstChars = std::max(firstChars, first.back().size());
    }
    size_t secondChars = 0;
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i].find('\t') != std::string::npos)
            secondChars = std::max(secondChars, second[i].size());
    const int gap = 2; // characters between the columns
    const int columns = firstChars + secondChars > 0 ? (int)(firstChars + secondChars) + gap : 0;
    int chars = std::max(columns, (int)spanChars);
    const int rowsHigh = (int)rows.size() * kLineHeight;
    int scale = overlayScale(width);
    while (scale > 1 && ((chars * kAdvance + 2 * kMarginX) * scale > width ||
                         (rowsHigh + 2 * kMarginX) * scale > height))
        scale--;
    const int fit = (width / scale - 2 * kMarginX) / kAdvance; // characters a row can hold
    chars = std::min(chars, fit);
    const int boxWidth = (chars * kAdvance + 2 * kMarginX) * scale;
    const int boxHeight = (rowsHigh + 2 * kMarginX) * scale;
    const int left = (width - boxWidth) / 2, top = std::max((height - boxHeight) / 2, 0);
    const Canvas canvas = {pixels, width, height};
    canvas.box(left, top, left + boxWidth, top + boxHeight, kBandColor, kCardOpacity);
    const int textLeft = left + kMarginX * scale;
    for (size_t i = 0; i < rows.size(); i++) {
        const int y = top + (kMarginX + (int)i * kLineHeight + kPadY) * scale;
        if (rows[i].find('\t') == std::string::npos) {
            canvas.shadowedText(textLeft, y, first[i].substr(0, (size_t)chars), scale, 256);
            continue;
        }
        canvas.shadowedText(textLeft, y, first[i].substr(0, (size_t)chars), scale, 256);
        const int at = (int)firstChars + gap;
        if (at < chars)
            canvas.shadowedText(textLeft + at * kAdvance * scale, y,
                                second[i].substr(0, (size_t)(chars - at)), scale, 256);
    }
}
