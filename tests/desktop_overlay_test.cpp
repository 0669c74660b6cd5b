// The log overlay of the desktop window: where it draws, how long a line stays, how many
// show, repeats and long lines, its font, and a golden picture of the band.
#include "desktop/overlay.h"
#include "desktop/settings.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixels = std::vector<uint32_t>;

// A picture whose pixels all differ from their neighbours, so that any drawing shows.
Pixels pattern(int width, int height) {
    Pixels pixels((size_t)width * height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = 0xFF000000u | (uint32_t)((i * 2654435761u) >> 8 & 0xFFFFFF) | 0x404040;
    return pixels;
}

Pixels drawn(const LogOverlay &overlay, int width, int height, uint64_t nowMs) {
    Pixels pixels = pattern(width, height);
    overlay.draw(pixels.data(), width, height, nowMs);
    return pixels;
}

// The first row with a pixel that differs from the plain pattern; HEIGHT when none does.
int firstChangedRow(const Pixels &pixels, int width, int height) {
    const Pixels plain = pattern(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (pixels[(size_t)y * width + x] != plain[(size_t)y * width + x])
                return y;
    return height;
}

LogOverlay withLines(const std::vector<std::string> &lines, uint64_t nowMs) {
    LogOverlay overlay;
    for (const std::string &line : lines)
        overlay.add(line, nowMs);
    return overlay;
}

const uint64_t t0 = 100000; // any time the caller's clock may show

TEST(LogOverlay, DrawsNothingWithoutALineToShow) {
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        uint64_t drawnAfterMs;
    };
    const Case cases[] = {
        {"no line", {}, 0},
        {"blank lines", {"", "   ", "\t"}, 0},
        {"a line whose time is over", {"Failed to write on memory card."}, LogOverlay::kShowMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogOverlay overlay = withLines(c.lines, t0);
        EXPECT_FALSE(overlay.visible(t0 + c.drawnAfterMs));
        EXPECT_EQ(drawn(overlay, 640, 480, t0 + c.drawnAfterMs), pattern(640, 480));
    }
}

TEST(LogOverlay, DrawsABandAtTheBottomThatGrowsToFourLines) {
    for (int height : {480, 528}) {
        SCOPED_TRACE(height);
        LogOverlay overlay;
        int lastTop = height;
        for (int n = 1; n <= 6; n++) {
            overlay.add("line " + std::to_string(n), t0);
            const Pixels pixels = drawn(overlay, 640, height, t0);
            const int top = firstChangedRow(pixels, 640, height);
            if (n <= (int)LogOverlay::kMaxLines)
                EXPECT_LT(top, lastTop) << n << " lines";
            else
                EXPECT_EQ(top, lastTop) << n << " lines";
            lastTop = top;
            // The band spans the width and reaches the bottom edge.
            const Pixels plain = pattern(640, height);
            EXPECT_NE(pixels[(size_t)(height - 1) * 640], plain[(size_t)(height - 1) * 640]);
            EXPECT_NE(pixels.back(), plain.back());
        }
        EXPECT_GT(lastTop, height - height / 4) << "four lines take a band at the bottom";
    }
}

TEST(LogOverlay, KeepsTheNewestLinesWithTheNewestAtTheBottom) {
    const LogOverlay six = withLines({"one", "two", "three", "four", "five", "six"}, t0);
    EXPECT_EQ(drawn(six, 640, 480, t0),
              drawn(withLines({"three", "four", "five", "six"}, t0), 640, 480, t0));
    // The newest line's rows look as when it shows alone ("five" reaches no lower than a
    // capital, so nothing of it falls into them).
    const Pixels alone = drawn(withLines({"six"}, t0), 640, 480, t0);
    const Pixels two = drawn(withLines({"five", "six"}, t0), 640, 480, t0);
    const size_t from = (size_t)firstChangedRow(alone, 640, 480) * 640;
    EXPECT_TRUE(std::equal(alone.begin() + (long)from, alone.end(), two.begin() + (long)from));
    EXPECT_NE(alone, two);
}

TEST(LogOverlay, LinesFadeOutAndGoAfterTheirTime) {
    // The brightest pixel on a black picture: the text's.
    auto brightest = [](const LogOverlay &overlay, uint64_t nowMs) {
        Pixels pixels(640 * 480, 0xFF000000u);
        overlay.draw(pixels.data(), 640, 480, nowMs);
        uint32_t most = 0;
        for (uint32_t p : pixels)
            most = std::max(most, p & 0xFF);
        return most;
    };
    LogOverlay overlay;
    overlay.add("Memory card: cannot write", t0);
    const uint64_t fadeStart = t0 + LogOverlay::kShowMs - LogOverlay::kFadeMs;
    EXPECT_EQ(brightest(overlay, t0 + 1), brightest(overlay, fadeStart));
    const uint32_t half = brightest(overlay, fadeStart + LogOverlay::kFadeMs / 2);
    const uint32_t quarter = brightest(overlay, fadeStart + LogOverlay::kFadeMs * 3 / 4);
    EXPECT_LT(half, brightest(overlay, t0));
    EXPECT_LT(quarter, half);
    EXPECT_GT(quarter, 0u);
    EXPECT_TRUE(overlay.visible(t0 + LogOverlay::kShowMs - 1));
    EXPECT_FALSE(overlay.visible(t0 + LogOverlay::kShowMs));
    EXPECT_EQ(brightest(overlay, t0 + LogOverlay::kShowMs), 0u);

    // Each line keeps its own time: the older one goes first.
    overlay.add("Failed to write on memory card.", t0 + 2000);
    const uint64_t later = t0 + LogOverlay::kShowMs + 500;
    EXPECT_EQ(drawn(overlay, 640, 480, later),
              drawn(withLines({"Failed to write on memory card."}, t0 + 2000), 640, 480, later));
}

TEST(LogOverlay, RepeatsShowAsOneLineWithACount) {
    const std::string line = "Failed to write on memory card.";
    LogOverlay overlay;
    for (uint64_t ms : {0, 100, 2900})
        overlay.add(line, t0 + ms);
    // One line with its count, shown afresh by the last repeat.
    const uint64_t late = t0 + LogOverlay::kShowMs + 1000;
    EXPECT_EQ(drawn(overlay, 640, 480, late),
              drawn(withLines({line + " (x3)"}, t0), 640, 480, t0 + 1000));
    // Once it is gone the same line counts afresh.
    const uint64_t again = t0 + 2900 + LogOverlay::kShowMs;
    overlay.add(line, again);
    EXPECT_EQ(drawn(overlay, 640, 480, again), drawn(withLines({line}, t0), 640, 480, t0));
    // Another line in between breaks a run.
    EXPECT_EQ(firstChangedRow(drawn(withLines({line, "other", line}, t0), 640, 480, t0), 640, 480),
              firstChangedRow(drawn(withLines({"a", "b", "c"}, t0), 640, 480, t0), 640, 480));
}

// A line of up to two rows wraps at a space and loses nothing: it draws as its two rows
// would. A longer one keeps its start and its reason (what follows its last ": ") and loses
// its middle; a picture 640 wide holds 52 characters to a row.
TEST(LogOverlay, LongLinesWrapAndKeepTheirStartAndReasonInsideThePicture) {
    const std::string first = "Error: File \"sound/music.mp3\" cannot be played:";
    const std::string second = "format 3 with 2 channels, 32 bits and 48000 Hz.";
    EXPECT_EQ(drawn(withLines({first + " " + second}, t0), 640, 480, t0),
              drawn(withLines({first, second}, t0), 640, 480, t0));

    struct Long {
        std::string start, middle, reason;
    };
    const std::string middle(500, 'm');
    const Long cases[] = {
        {"Memory card: ", middle, ": Read-only file system"},
        {"Error: File \"sound/", middle + ".mp3\" cannot be played",
         ": its sample rate of 500 Hz is outside the 1000 to 384000 Hz that play."},
    };
    for (const Long &c : cases) {
        SCOPED_TRACE(c.start);
        auto picture = [&](const std::string &start, const std::string &mid,
                           const std::string &reason) {
            return drawn(withLines({start + mid + reason}, t0), 640, 480, t0);
        };
        std::string otherMiddle = c.middle;
        otherMiddle[250] = 'x';
        const Pixels shown = picture(c.start, c.middle, c.reason);
        EXPECT_NE(shown, picture(c.start, c.middle, c.reason + "!"));
        EXPECT_NE(shown, picture("Sound" + c.start, c.middle, c.reason));
        EXPECT_EQ(shown, picture(c.start, otherMiddle, c.reason));
    }

    // Pictures of any size, even too small for a glyph: the sanitizers see every write.
    for (auto [width, height] : {std::pair{640, 480}, {640, 528}, {100, 30}, {7, 5}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const LogOverlay overlay =
            withLines({std::string(1000, 'W'), "gjpqy|", std::string(300, '#')}, t0);
        Pixels pixels(pattern(width, height));
        overlay.draw(pixels.data(), width, height, t0);
        EXPECT_EQ(pixels.size(), (size_t)width * height);
    }
    withLines({"nothing to draw on"}, t0).draw(nullptr, 0, 0, t0);
}

// A line of a megabyte (a settings file's junk, printed whole) shows as a short one with its
// start and end does, and costs the reading of it once or so, not the square of its length: a
// wrap that looked for each row's space from the text's start froze the window for half a
// minute. The characters read are counted, not timed.
TEST(LogOverlay, AMegabyteLineCostsItsLengthToWrap) {
    const int maxChars = 100, maxRows = 2;
    std::string spaced(1 << 20, 'x');
    for (size_t i = 150; i < spaced.size(); i += 150)
        spaced[i] = ' ';
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"no space", std::string(1 << 20, 'x') + "end"},
        {"spaces", spaced},
        {"a reason at the end", std::string(1 << 20, 'x') + ": the reason"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        size_t looked = 0;
        const std::vector<std::string> rows = overlayRows(c.text, maxChars, maxRows, &looked);
        EXPECT_LE(looked, 2 * c.text.size());
        // As the text cut to its start and end (the most the rows hold, 200 characters).
        const std::string shortText = c.text.substr(0, 1000) + c.text.substr(c.text.size() - 1000);
        EXPECT_EQ(rows, overlayRows(shortText, maxChars, maxRows));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].substr(rows[1].size() - 3), c.text.substr(c.text.size() - 3));
    }
    // Short lines are wrapped as they always were.
    EXPECT_EQ(overlayRows("one two three", 7, 2), (std::vector<std::string>{"one two", "three"}));
}

TEST(LogOverlay, FontHasADistinctGlyphForEachPrintableCharacter) {
    std::set<std::vector<uint8_t>> glyphs;
    for (int c = 32; c <= 126; c++) {
        std::vector<uint8_t> rows;
        for (int y = 0; y < overlayfont::kGlyphHeight; y++)
            rows.push_back(overlayfont::glyphRow((unsigned char)c, y));
        const bool inked = std::any_of(rows.begin(), rows.end(), [](uint8_t r) { return r; });
        EXPECT_EQ(inked, c != ' ') << "glyph " << c;
        EXPECT_TRUE(glyphs.insert(rows).second) << "glyph " << c << " looks like another";
    }
    // Any other byte shows as '?', a UTF-8 character as a single one.
    const Pixels question = drawn(withLines({"caf? ? ? ?"}, t0), 640, 480, t0);
    EXPECT_EQ(drawn(withLines({"caf\xC3\xA9 \x01 \x7F \xFF"}, t0), 640, 480, t0), question);
}

TEST(LogOverlay, GoldenBand) {
    // Over a gradient, to show the band's shading: the glyphs of a row, a repeat, a line
    // wrapped and cut short with its reason kept, and a line fading out, in the bottom rows of a
    // 640 by 480 picture.
    const int width = 640, height = 480, rows = 120;
    Pixels pixels((size_t)width * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[(size_t)y * width + x] =
                0xFF000000u | (uint32_t)(x * 255 / width) << 16 | 0x30 << 8 | (uint32_t)(y / 2);
    LogOverlay overlay;
    overlay.add("Error: out of mp3 output buffer.", t0); // fading out when drawn
    std::string glyphs;
    for (char c = 33; c <= 83; c++)
        glyphs += c;
    overlay.add(glyphs, t0 + 2000);
    overlay.add("Memory card: cannot write \"" + std::string(120, 'd') +
                    "/quenora.sav\": Read-only file system",
                t0 + 2000);
    overlay.add("Failed to write on memory card.", t0 + 2000);
    overlay.add("Failed to write on memory card.", t0 + 2100);
    overlay.draw(pixels.data(), width, height, t0 + LogOverlay::kShowMs - LogOverlay::kFadeMs / 2);
    support::Picture picture;
    picture.width = width;
    picture.height = rows;
    for (size_t i = (size_t)(height - rows) * width; i < pixels.size(); i++)
        for (int shift : {16, 8, 0})
            picture.rgb.push_back((uint8_t)(pixels[i] >> shift));
    support::compareWithGolden(picture, "log_overlay");
}

// The smallest rectangle of pixels that differ from the plain pattern: left, top, right, bottom
// (exclusive); all zero when none does.
std::array<int, 4> changedBox(const Pixels &pixels, int width, int height) {
    const Pixels plain = pattern(width, height);
    std::array<int, 4> box = {width, height, 0, 0};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (pixels[(size_t)y * width + x] != plain[(size_t)y * width + x])
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                       std::max(box[3], y + 1)};
    return box[2] ? box : std::array<int, 4>{0, 0, 0, 0};
}

// The level's number sits in the top-left corner, above the console's status lines (which
// start 100 pixels down), and "Paused" in the middle; both stay inside pictures of any size.
TEST(Signs, SitInTheirPlaceAndInsideThePicture) {
    for (auto [width, height] : {std::pair{640, 480}, {640, 528}}) {
        SCOPED_TRACE(height);
        Pixels level = pattern(width, height);
        drawSign(level.data(), width, height, "Level 33", SignPlace::Corner);
        const std::array<int, 4> corner = changedBox(level, width, height);
        EXPECT_GE(corner[0], 0);
        EXPECT_LT(corner[2], 190) << "the play field starts at x 190";
        EXPECT_LT(corner[3], 60) << "the status lines start 100 pixels down";

        Pixels paused = pattern(width, height);
        drawSign(paused.data(), width, height, "Paused", SignPlace::Middle);
        const std::array<int, 4> middle = changedBox(paused, width, height);
        EXPECT_NEAR(middle[0] + middle[2], width, 4);
        EXPECT_NEAR(middle[1] + middle[3], height, 4);
    }
    for (auto [width, height] : {std::pair{100, 30}, {7, 5}, {1, 1}}) {
        Pixels pixels(pattern(width, height));
        drawSign(pixels.data(), width, height, "Level 33", SignPlace::Corner);
        drawSign(pixels.data(), width, height, std::string(200, 'P'), SignPlace::Middle);
        EXPECT_EQ(pixels.size(), (size_t)width * height);
    }
    drawSign(nullptr, 0, 0, "Paused", SignPlace::Middle);
}

// The console's picture of a level in play (the golden playing.png), as a window's pixels.
bool playing(support::Picture &picture, Pixels &pixels) {
    if (!support::readPng(QUENORA_SOURCE_DIR "/tests/golden/playing.png", picture))
        return false;
    pixels.resize((size_t)picture.width * picture.height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = 0xFF000000u | (uint32_t)picture.rgb[3 * i] << 16 |
                    (uint32_t)picture.rgb[3 * i + 1] << 8 | picture.rgb[3 * i + 2];
    return true;
}

// PIXELS back into PICTURE's RGB, to compare with a golden.
void toPicture(const Pixels &pixels, support::Picture &picture) {
    for (size_t i = 0; i < pixels.size(); i++)
        for (int c = 0; c < 3; c++)
            picture.rgb[3 * i + (size_t)c] = (uint8_t)(pixels[i] >> (16 - 8 * c));
}

// The window's picture of a level in play, its level's number in the corner, while the window
// is in the background.
TEST(Signs, GoldenPausedInPlay) {
    support::Picture picture;
    Pixels pixels;
    ASSERT_TRUE(playing(picture, pixels));
    drawSign(pixels.data(), picture.width, picture.height, "Level 0", SignPlace::Corner);
    drawSign(pixels.data(), picture.width, picture.height, "Paused", SignPlace::Middle);
    toPicture(pixels, picture);
    support::compareWithGolden(picture, "window_signs");
}

// The ball's badge beside the status lines: scaled by the nearest texel, laid over the picture
// by its alpha (its transparent corners leave the picture), and kept inside the picture.
TEST(Signs, TheBadgeIsScaledAndLaidOverByItsAlpha) {
    const uint32_t image[] = {0xFFFF0000u, 0x00FFFFFFu, 0x80000000u, 0xFF0000FFu};
    const int width = 8, height = 8;
    Pixels pixels(width * height, 0xFF808080u);
    drawImage(pixels.data(), width, height, image, 2, 2, 1, 1, 4, 4);
    auto at = [&](int x, int y) { return pixels[(size_t)y * width + x] & 0xFFFFFF; };
    EXPECT_EQ(at(1, 1), 0xFF0000u);
    EXPECT_EQ(at(2, 2), 0xFF0000u);
    EXPECT_EQ(at(3, 1), 0x808080u) << "a transparent texel leaves the picture";
    EXPECT_EQ(at(1, 3), 0x404040u) << "half of black over grey";
    EXPECT_EQ(at(4, 4), 0x0000FFu);
    EXPECT_EQ(at(5, 5), 0x808080u) << "outside the badge";
    EXPECT_EQ(at(0, 0), 0x808080u);
    for (auto [x, y] : {std::pair{-3, -3}, {6, 6}, {100, 0}}) {
        Pixels small(width * height, 0xFF808080u);
        drawImage(small.data(), width, height, image, 2, 2, x, y, 4, 4);
        EXPECT_EQ(small.size(), (size_t)width * height);
    }
    drawImage(pixels.data(), width, height, nullptr, 2, 2, 0, 0, 4, 4);
}

// The window's picture of a level in play with the help card of the default controls over it,
// as F1 shows it.
TEST(Signs, GoldenHelpCardInPlay) {
    support::Picture picture;
    Pixels pixels;
    ASSERT_TRUE(playing(picture, pixels));
    const Pixels before = pixels;
    drawSign(pixels.data(), picture.width, picture.height, "Level 0", SignPlace::Corner);
    drawCard(pixels.data(), picture.width, picture.height, helpCard(Settings(), 0, true));
    EXPECT_NE(pixels, before);
    toPicture(pixels, picture);
    support::compareWithGolden(picture, "window_help_card");
}

// The card stays inside any picture, however small, and draws nothing without rows.
TEST(Signs, TheCardKeepsToThePicture) {
    const std::vector<std::string> rows = helpCard(Settings(), 3, true);
    for (const auto &size : {std::make_pair(640, 480), std::make_pair(320, 240),
                             std::make_pair(100, 60), std::make_pair(1, 1)}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        Pixels pixels = pattern(size.first, size.second);
        drawCard(pixels.data(), size.first, size.second, rows);
        EXPECT_NE(pixels, pattern(size.first, size.second));
    }
    Pixels pixels = pattern(64, 48);
    drawCard(pixels.data(), 64, 48, {});
    EXPECT_EQ(pixels, pattern(64, 48));
    drawCard(nullptr, 0, 0, rows);
}

} // namespace
