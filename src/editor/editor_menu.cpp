// The level editor's menu (START, Escape): its items, chosen with the controller, the keys or
// the mouse, and what each does (Ctrl+letter chooses some of them too, editor_input.cpp).
#include "editor.h"

#include "game/board.h"
#include "game/main.h"
#include "game/menu.h"
#include "host/services.h"
#include "wii/console.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"

#include <string>

namespace editor {

using namespace editorlayout;

// BACK undoes, otherwise redoes. Ctrl+Z can come while a button is still drawing, so the open
// stroke ends before the model steps through its changes.
void Editor::undo(bool back) {
    if (model_.inStroke())
        model_.endStroke();
    if (back ? model_.undo() : model_.redo())
        say(back ? "Undone" : "Redone");
    else
        say(back ? "Nothing to undo" : "Nothing to redo");
}

// DX and DY are cells added or taken away: with 20 columns, Wider asks the model for 21. A refused
// size is answered with the allowed range.
void Editor::resize(int dx, int dy) {
    if (!model_.resize(model_.columns() + dx, model_.rows() + dy)) {
        say("The grid is " + std::to_string(EditModel::kMinColumns) + " x " +
            std::to_string(EditModel::kMinRows) + " to " + std::to_string(EditModel::kMaxColumns) +
            " x " + std::to_string(EditModel::kMaxRows) + " cells");
        return;
    }
    say("The grid is " + std::to_string(model_.columns()) + " x " + std::to_string(model_.rows()) +
        " cells now");
}

void Editor::leave() {
    // The exit's keepUnsaved stops the verdict again, so stopping twice must stay harmless.
    verdict_.stop();
    game_exit(); // keeps what is not saved first (keepUnsaved)
}

void Editor::menuChosen(int item) {
    switch (item) {
    case itemPlay:
        playTest(false);
        break;
    case itemWatch:
        playTest(true);
        break;
    case itemSave:
        save();
        break;
    case itemUndo:
    case itemRedo:
        undo(item == itemUndo);
        break;
    case itemCopy:
        copyCode();
        break;
    case itemPaste:
        pasteCode();
        break;
    case itemWider:
    case itemNarrower:
        resize(item == itemWider ? 1 : -1, 0);
        break;
    case itemTaller:
    case itemShorter:
        resize(0, item == itemTaller ? 1 : -1);
        break;
    case itemFrame:
        model_.drawFrame();
        break;
    case itemLeave:
        leave();
        break;
    // itemBack lands here: menuInput has already closed the menu.
    default:
        break;
    }
}

void Editor::openMenu() {
    delete menu_;
    menu_ = new Menu(Board::getFont(), Board::getSmallFont());
    // The labels must keep the order of MenuItem, since a label's position is the number
    // menuChosen gets: "Save" is at 3, as itemSave is.
    for (const char *item : {"Back to the level", "Play-test", "Watch the route", "Save", "Undo",
                             "Redo", "Copy code", "Paste code", "Wider", "Narrower", "Taller",
                             "Shorter", "Frame round", "Leave the editor"})
        menu_->addItem(item);
    menu_->setPad(0);
    menu_->setPosition(kFieldX, 28);
    // Buttons already down, such as the START that opened the menu, count as old.
    menu_->setOldPadData(readPad(0));
}

// The menu's item clicked (or tapped) this frame, else menuselection::kNone.
int Editor::menuClicked() {
    int px = -1, py = -1;
    unsigned buttons = 0;
    const bool over = hostServices().pointer(px, py, buttons);
    const bool pressed = (buttons & ~oldMouse_ & 1) != 0;
    // Shared with mouse() and updated even off the picture, so a held button counts as pressed
    // once.
    oldMouse_ = buttons;
    if (!over || !pressed)
        return menuselection::kNone;
    screen_to_logical(px, py, &px, &py);
    const int item = menu_->itemAt(px, py);
    return item >= 0 ? item : menuselection::kNone;
}

void Editor::menuInput() {
    const int clicked = menuClicked();
    int selection = menu_->getSelection();
    // A click wins over the controller's selection in the same frame.
    if (clicked != menuselection::kNone)
        selection = clicked;
    if (selection == menuselection::kNone)
        return;
    // Read before the menu is deleted: input() then doesn't take the button that chose the item
    // for a new press.
    oldPad_ = menu_->getOldPadData();
    delete menu_;
    menu_ = nullptr;
    mouseSpent_ = true;
    // A negative selection other than kNone only closes the menu.
    if (selection >= 0)
        menuChosen(selection);
}

} // namespace editor
