// The list widget: up to 16 items, one highlighted, moved with up and down, chosen with A,
// cancelled with START.
#pragma once

#include "saveformat.h"

#include <memory>
#include <utility>

class Font;

// What Menu::getSelection answers when no item is chosen.
namespace menuselection {
constexpr int kNone = -1;      // no choice this frame
constexpr int kCancelled = -2; // START: the menu is left
} // namespace menuselection

class Menu {
  public:
    Menu(Font *font, Font *smallfont);
    void addItem(const char *name);
    // The highlighted item's index when A is pressed, else a menuselection value.
    int getSelection();
    void paint();
    // The item painted at (X, Y), in the picture's units, or -1: a row of its own for each,
    // from the menu's left edge to the picture's right.
    int itemAt(int x, int y) const;
    void setOldPadData(int old) { old_pad = old; }
    int getOldPadData() const { return old_pad; }
    void setPosition(int x, int y) {
        off_x = x;
        off_y = y;
    }
    // The saved games a slot list shows; the menu owns them.
    void setSlots(std::unique_ptr<savegame> s) { slots = std::move(s); }
    savegame *getSlots() const { return slots.get(); }
    void setPad(int nr) { padnr = nr; }

    // Read by tests and the host trace.
    int getSelected() const { return selectedMenu; }
    int getCount() const { return count; }
    const char *getItem(int i) const { return names[i]; }

  private:
    Font *font;
    Font *smallfont;
    int old_pad;
    int selectedMenu;
    int count;
    int off_x;
    int off_y;
    char names[16][255];
    std::unique_ptr<savegame> slots;
    int padnr;
};
