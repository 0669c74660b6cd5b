/*
 * Keeps a list of named items with one highlighted, turns fresh button presses into moves and
 * choices, and draws the list. Painting and hit testing share one row step, so they agree on where
 * an item lies.
 */
#include "menu.h"

#include "res/font.h"
#include "wii/gamecubepad.h"

#include <cstring>

Menu::Menu(Font *font, Font *smallfont)
    : font(font), smallfont(smallfont), old_pad(0), selectedMenu(0), count(0), off_x(0), off_y(0),
      padnr(0) {}

void Menu::addItem(const char *name) {
    if (count > 15)
        return;
    std::strncpy(names[count], name, 255);
    names[count][254] = 0;
    count++;
}

int Menu::getSelection() {
    int paddata = readPad(padnr);
    // Only buttons that went down since the last call count, so holding one moves the highlight a
    // single row.
    int new_pad = paddata & ~old_pad;
    old_pad = paddata;
    if (new_pad & BUTTON_DOWN)
        selectedMenu++;
    if (new_pad & BUTTON_UP)
        selectedMenu--;
    if (selectedMenu < 0)
        selectedMenu = 0;
    if (selectedMenu >= count)
        selectedMenu = count - 1;
    if (new_pad & BUTTON_A)
        return selectedMenu;
    if (new_pad & BUTTON_START)
        return menuselection::kCancelled;
    return menuselection::kNone;
}

namespace {
// Items stand this many units apart.
constexpr int kItemStep = 30;
} // namespace

int Menu::itemAt(int x, int y) const {
    // Tested before dividing: one unit above the menu, -1 / 30 would round to 0 and hit the first
    // item.
    if (x < off_x || y < off_y)
        return -1;
    const int item = (y - off_y) / kItemStep;
    return item < count ? item : -1;
}

void Menu::paint() {
    // The small font drops 9 units to line up with the large one.
    for (int i = 0; i < count; i++) {
        int y = off_y + kItemStep * i;
        if (i == selectedMenu)
            font->print(off_x, y, names[i]);
        else
            smallfont->print(off_x, y + 9, names[i]);
    }
}
