// The level editor's picture: the title, the field with the cursor and the ball at its start,
// the palette, what the chosen entry is, the last message and the verdict, or the menu.
#include "editor.h"

#include "game/ball.h"
#include "game/board.h"
#include "game/menu.h"
#include "levels/legend.h"
#include "res/font.h"
#include "wii/gamecubegraphic.h"

#include <string>
#include <vector>

namespace editor {

namespace {

using namespace editorlayout;

// TEXT cut into lines the small font shows within WIDTH pixels, at its spaces.
std::vector<std::string> wrap(const std::string &text, int width) {
    Font *font = Board::getSmallFont();
    std::vector<std::string> lines(1);
    int used = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        end = end == std::string::npos ? text.size() : end;
        const std::string word = text.substr(i, end - i);
        int w = 0;
        for (char c : word)
            w += font->getCharWidth((unsigned char)c);
        const int space = font->getCharWidth(' ');
        if (used > 0 && used + space + w > width) {
            lines.emplace_back();
            used = 0;
        }
        if (used > 0) {
            lines.back() += ' ';
            used += space;
        }
        lines.back() += word;
        used += w;
        i = end + 1;
    }
    return lines;
}

void drawBall(int x, int y, int colour, int size) {
    if (!Ball::balls || colour < 0 || colour >= blockcode::kColours)
        return;
    tile_t &ball = Ball::balls[colour];
    put_image_textured(x, y, &ball, 5, size ? size : ball.w * screen_tile_width / 16,
                       size ? size : ball.h * screen_tile_height / 16, 1);
}

} // namespace

void Editor::draw() {
    Board &b = *board_;
    Font *font = Board::getSmallFont();
    std::string line = "Editing " + title_ + (model_.modified() ? " (not saved)" : "");
    font->print(kFieldX, 4, line.c_str());
    if (menu_) {
        menu_->paint();
        return;
    }
    const levels::LevelFile &level = model_.level();
    const bool blink = (frame_ / 16) % 2 == 0;
    b.setScreenOffset(kFieldX, kFieldY);
    for (int y = 0; y < model_.rows(); y++)
        for (int x = 0; x < model_.columns(); x++)
            b.paintBlock(x, y, level.at(x, y));
    // The cursor: the chosen block, blinking in its cell.
    const int chosen = paletteIndex_ == kBallEntry ? -1 : model_.chosen();
    if (!inPalette_ && blink)
        b.paintBlock(model_.cursorX(), model_.cursorY(), chosen >= 0 ? chosen : 0);
    // The ball at its start, as the level begins, over the cursor.
    drawBall(kFieldX + level.startX * screen_tile_width / 16,
             kFieldY + level.startY * screen_tile_height / 16, level.startColor, 0);
    // The palette, its chosen entry blinking when the cursor is on it.
    for (int i = 0; i <= kBallEntry; i++) {
        if (inPalette_ && i == paletteIndex_ && !blink)
            continue;
        const int code = paletteCode(i);
        const int px = (i % kPaletteColumns) * kPaletteStep,
                  py = (i / kPaletteColumns) * kPaletteStep;
        if (code >= 0) {
            b.setScreenOffset(kPaletteX + px, kPaletteY + py);
            b.paintBlock(0, 0, code);
        } else {
            drawBall(kPaletteX + px + 4, kPaletteY + py + 4, level.startColor, 14);
        }
    }
    b.setScreenOffset(kFieldX, kFieldY);
    // Under the palette: what the chosen entry is.
    const levels::LegendEntry *entry = levels::legendForCode(model_.chosen());
    const std::string what = paletteIndex_ == kBallEntry
                                 ? "The ball's start. Click a cell to move it, click it again "
                                   "for its colour, right-click for its way."
                                 : std::string("Drawing with: ") + (entry ? entry->name : "?");
    int y = kPaletteY + kPaletteRows * kPaletteStep + 8;
    for (const std::string &l : wrap(what, kFieldX - kPaletteX - 8)) {
        font->print(kPaletteX, y, l.c_str());
        y += 19;
    }
    // Under the field: the last message and the verdict, within what the picture shows. A field
    // that leaves no room for them (16 rows of the taller cells of PAL) has them in the left
    // column, under the palette.
    int right = 0, bottom = 0;
    screen_to_logical(vmode->fbWidth, vmode->efbHeight, &right, &bottom);
    int x = kFieldX;
    int width = right - kFieldX - 10;
    const int underField = kFieldY + model_.rows() * screen_tile_height + 4;
    if (underField + 3 * 19 <= bottom) {
        y = underField;
    } else {
        x = kPaletteX;
        width = kFieldX - kPaletteX - 8;
        y += 10;
    }
    std::string verdict = verdict_.line();
    if (x == kPaletteX) // its first words only: "can be cleared", "cannot be cleared", ...
        verdict = verdict.substr(0, verdict.find(':'));
    // The last message, or a hint where the verdict leaves room for it.
    const std::vector<std::string> verdictLines = wrap("Verdict: " + verdict, width);
    const size_t room = y < bottom ? (size_t)((bottom - y) / 19) : 0;
    std::vector<std::string> lines = wrap(
        message_.empty() ? "Escape or START: the menu. Ctrl+Z undo, Ctrl+P play-test." : message_,
        width);
    if (message_.empty() && lines.size() + verdictLines.size() > room)
        lines.clear();
    lines.insert(lines.end(), verdictLines.begin(), verdictLines.end());
    for (const std::string &l : lines) {
        if (y + 19 > bottom)
            break;
        font->print(x, y, l.c_str());
        y += 19;
    }
}

} // namespace editor
