// The level editor's input: the cursor over the field and the palette, the mouse, the keys
// (Ctrl+letter for the menu's items, a letter for a block) and the controller.
#include "editor.h"

#include "game/blockcode.h"
#include "game/board.h"
#include "host/services.h"
#include "levels/legend.h"
#include "wii/console.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"

#include <algorithm>
#include <iterator>

namespace editor {

namespace {

using namespace editorlayout;

// A held direction repeats after this many frames, then every few.
constexpr int kRepeatAfter = 14, kRepeatEvery = 3;

int paletteIndexOf(int code) {
    for (int i = 0; i < levels::kLegendSize; i++)
        if (levels::legendBegin()[i].code == code)
            return i;
    return 0;
}

// Ctrl+letter: the menu's items a key away.
struct CtrlKey {
    char letter;
    MenuItem item;
};
constexpr CtrlKey kCtrlKeys[] = {
    {'Z', itemUndo},  {'Y', itemRedo}, {'S', itemSave},  {'P', itemPlay},
    {'W', itemWatch}, {'C', itemCopy}, {'V', itemPaste},
};

} // namespace

// The palette entry's block code, or -1 for the ball.
int Editor::paletteCode(int index) {
    return index < levels::kLegendSize ? levels::legendBegin()[index].code : -1;
}

void Editor::moveCursor(int dx, int dy) {
    if (inPalette_) {
        int column = paletteIndex_ % kPaletteColumns + dx;
        int row = paletteIndex_ / kPaletteColumns + dy;
        if (column >= kPaletteColumns) { // on into the field
            inPalette_ = false;
            model_.setCursor(0, model_.cursorY());
            return;
        }
        column = column < 0 ? 0 : column;
        row = row < 0 ? 0 : row >= kPaletteRows ? kPaletteRows - 1 : row;
        const int index = row * kPaletteColumns + column;
        if (index <= kBallEntry)
            paletteIndex_ = index;
        return;
    }
    if (dx < 0 && model_.cursorX() == 0) { // on into the palette
        inPalette_ = true;
        return;
    }
    model_.moveCursor(dx, dy);
}

// Chooses palette entry INDEX: a block to draw with, or the ball.
void Editor::choose(int index) {
    paletteIndex_ = index;
    const int code = paletteCode(index);
    if (code >= 0)
        model_.choose(code);
}

// A placed or erased cell, or the ball's start.
void Editor::act(bool place, bool pressed) {
    const int x = model_.cursorX(), y = model_.cursorY();
    const bool ball = paletteIndex_ == kBallEntry;
    if (ball && pressed) {
        const bool onStart = x == model_.startCellX() && y == model_.startCellY();
        if (!onStart && place) {
            if (!model_.setStart(x, y))
                say("The ball starts in an empty cell");
        } else if (onStart && place) {
            model_.setStartColour((model_.level().startColor + 1) % blockcode::kColours);
        } else if (onStart) {
            model_.setDirection(-model_.level().startDirection);
        }
        return;
    }
    if (ball)
        return;
    if (pressed)
        model_.beginStroke(place ? EditModel::Stroke::kPlace : EditModel::Stroke::kErase);
    model_.strokeTo(x, y);
}

void Editor::typed() {
    for (char c : hostServices().takeTyped()) {
        const CtrlKey *key = std::find_if(std::begin(kCtrlKeys), std::end(kCtrlKeys),
                                          [c](const CtrlKey &k) { return ctrl(k.letter) == c; });
        if (key != std::end(kCtrlKeys))
            menuChosen(key->item);
        else if (model_.chooseByLetter(c))
            paletteIndex_ = paletteIndexOf(model_.chosen());
    }
}

// The mouse: the cursor follows it over the field; the left button places (or chooses on the
// palette), the right one erases; held, they draw a stroke.
void Editor::mouse() {
    int px = -1, py = -1;
    unsigned buttons = 0;
    const bool over = hostServices().pointer(px, py, buttons);
    if (over)
        screen_to_logical(px, py, &px, &py);
    mouseSpent_ = mouseSpent_ && (buttons & 3);
    if (mouseSpent_)
        buttons = 0;
    const unsigned pressed = buttons & ~oldMouse_;
    const bool moved = px != pointerX_ || py != pointerY_;
    oldMouse_ = buttons;
    pointerX_ = px;
    pointerY_ = py;
    if (!over)
        return;
    const int column = px >= kFieldX ? (px - kFieldX) / screen_tile_width : -1;
    const int row = py >= kFieldY ? (py - kFieldY) / screen_tile_height : -1;
    const bool onField = model_.inGrid(column, row);
    if (onField && (moved || buttons)) {
        inPalette_ = false;
        model_.setCursor(column, row);
    }
    if (pressed & 1) {
        const int pc = (px - kPaletteX) / kPaletteStep, pr = (py - kPaletteY) / kPaletteStep;
        if (px >= kPaletteX && py >= kPaletteY && pc < kPaletteColumns && pr < kPaletteRows &&
            pr * kPaletteColumns + pc <= kBallEntry) {
            choose(pr * kPaletteColumns + pc);
            return;
        }
    }
    // A drag that comes onto the field from beside it starts its stroke there.
    if (onField && (buttons & 3))
        act((buttons & 1) != 0,
            (pressed & 3) != 0 || (paletteIndex_ != kBallEntry && !model_.inStroke()));
}

void Editor::input() {
    const int pad = readPad(0);
    const int pressed = pad & ~oldPad_;
    oldPad_ = pad;
    const int dpad = pad & (BUTTON_LEFT | BUTTON_RIGHT | BUTTON_UP | BUTTON_DOWN);
    held_ = dpad ? held_ + 1 : 0;
    const bool step = held_ == 1 || (held_ > kRepeatAfter && held_ % kRepeatEvery == 0);
    if (step)
        moveCursor((dpad & BUTTON_RIGHT ? 1 : 0) - (dpad & BUTTON_LEFT ? 1 : 0),
                   (dpad & BUTTON_DOWN ? 1 : 0) - (dpad & BUTTON_UP ? 1 : 0));
    mouse();
    if (inPalette_) {
        if (pressed & BUTTON_A)
            choose(paletteIndex_);
    } else if (pad & (BUTTON_A | BUTTON_Y)) {
        const bool place = (pad & BUTTON_A) != 0;
        act(place, (pressed & (place ? BUTTON_A : BUTTON_Y)) != 0);
    } else if (model_.inStroke() && !(oldMouse_ & 3)) {
        model_.endStroke();
    }
    typed();
    if (pressed & BUTTON_START)
        openMenu();
}

} // namespace editor
