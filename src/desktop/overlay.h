// What the window draws on its copy of the console's picture. The log overlay: the lines the
// game prints, shown for a few seconds on a dark band at the bottom, as the console's text
// console put them on the screen. Signs: "Paused" while the window is in the background, the
// level's number in a corner. The help card of the controls. The caller gives the time, so the same
// calls draw the same picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The overlay's own bitmap font: printable ASCII in 5x9 glyphs (capitals 7 high, descenders
// below them).
namespace overlayfont {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 9;

// Pixel row Y (0 at the top) of C's glyph as bits, 0x10 the leftmost pixel. A byte outside
// printable ASCII has the glyph of '?'.
uint8_t glyphRow(unsigned char c, int y);

} // namespace overlayfont

// How many picture pixels a font pixel of the overlay and the signs takes on a picture WIDTH
// wide: 2 on the console's pictures, so that a window at their own size reads them.
int overlayScale(int width);

// Where a sign is drawn.
enum class SignPlace {
    Middle, // over the middle of the picture, twice the size ("Paused")
    Corner, // in the top-left corner, beside the console's status lines (the level's number)
};

// Draws LINE on a dark box at PLACE onto PIXELS (as LogOverlay::draw does).
void drawSign(uint32_t *pixels, int width, int height, const std::string &line, SignPlace place);

// Draws the ARGB picture IMAGE (IMAGEWIDTH x IMAGEHEIGHT) onto PIXELS at X, Y, scaled to
// SHOWNWIDTH x SHOWNHEIGHT (nearest texel) and laid over what is there by its alpha: the ball's
// badge beside the status lines.
void drawImage(uint32_t *pixels, int width, int height, const uint32_t *image, int imageWidth,
               int imageHeight, int x, int y, int shownWidth, int shownHeight);

// Draws a card of ROWS on a dark box over the middle of PIXELS, in the largest glyphs up to
// overlayScale(WIDTH) that let it fit. A row with a tab is two columns: what follows the tab
// lines up after the longest first column; a row without one spans the card, and an empty row
// is a gap. A row too wide for the picture keeps its start.
void drawCard(uint32_t *pixels, int width, int height, const std::vector<std::string> &rows);

// The rows a line of TEXT shows as: wrapped at spaces into rows of MAXCHARS, at most MAXROWS
// of them; one that needs more is cut as the log overlay cuts it (LogOverlay::draw). LOOKED,
// when given, has the characters read on the way added to it: what is shown and the end
// where a reason is looked for, never the square of a long line's length.
std::vector<std::string> overlayRows(const std::string &text, int maxChars, int maxRows,
                                     size_t *looked = nullptr);

class LogOverlay {
  public:
    // How long a line shows, of which the last kFadeMs fade it out.
    static constexpr uint64_t kShowMs = 3000;
    static constexpr uint64_t kFadeMs = 400;
    // Lines kept at once; the oldest give way.
    static constexpr size_t kMaxLines = 4;
    // A line longer than the picture's width wraps onto at most this many rows; the band shows
    // at most kMaxRows rows, of the newest lines.
    static constexpr size_t kRowsPerLine = 2;
    static constexpr size_t kMaxRows = 5;

    // Shows LINE from NOWMS on. A line like the newest one still shown counts as a repeat of
    // it ("line (x3)") and shows afresh. Bytes outside printable ASCII show as '?' (a UTF-8
    // character as one); a blank line shows nothing.
    void add(const std::string &line, uint64_t nowMs);
    // Draws the lines shown at NOWMS onto PIXELS (0xAARRGGBB, rows top to bottom, WIDTH by
    // HEIGHT), newest at the bottom, in glyphs of overlayScale(WIDTH). A line too long for the
    // width wraps at spaces onto a second row; one too long for that keeps its start and its
    // reason (after its last ": "), or else its start and its end, around "...".
    void draw(uint32_t *pixels, int width, int height, uint64_t nowMs) const;
    // Whether a line shows at NOWMS.
    bool visible(uint64_t nowMs) const;

  private:
    struct Entry {
        std::string text; // printable ASCII
        unsigned count;
        uint64_t shownMs;
    };
    std::deque<Entry> entries_; // oldest first
};
