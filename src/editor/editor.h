// The level editor's screen: the level drawn as the game draws it, with the ball at its start,
// the palette of every block beside it and a cursor that moves over both. The mouse, the keys and
// the controller edit it; a menu (START, Escape) holds everything else. Beside it a thread judges
// the level a moment after each change, and the real game play-tests it. The program enters it
// through main_editor (editor.cpp), which owns the one Editor to the end of the process.
//
// Its units, by concern: editor.cpp (opening, saving, the level's code, each frame and the
// verdict beside it, what is kept at the close), editor_input.cpp (the mouse, the keys and the
// controller), editor_menu.cpp (the menu and what its items do), editor_draw.cpp (the picture)
// and editor_playtest.cpp (the hand-over to the real game and back).
#pragma once

#include "editmodel.h"
#include "liveverdict.h"

#include "game/levelsource.h"
#include "levels/legend.h"

#include <cstdint>
#include <string>
#include <vector>

class Board;
class Menu;

// Where the screen draws, in the game's logical units, for a mouse that points at it.
namespace editorlayout {
// The field where the game has it.
constexpr int kFieldX = 160, kFieldY = 30;
// The palette in the column left of it: a block a step, kPaletteColumns to a row.
constexpr int kPaletteX = 10, kPaletteY = 30, kPaletteColumns = 5, kPaletteStep = 26;
constexpr int kPaletteRows = (levels::kLegendSize + 1 + kPaletteColumns - 1) / kPaletteColumns;
// The palette's last entry is the ball: A puts its start on an empty cell.
constexpr int kBallEntry = levels::kLegendSize;
} // namespace editorlayout

namespace editor {

// The number the level in the making is played and judged as: the first of the player's own.
constexpr int kPlayLevel = levelsource::kFirstPlayerLevel;

// Control codes of the keys typed with Ctrl.
constexpr char ctrl(char letter) {
    return (char)(letter & 0x1f);
}

// The menu's items, in their order.
enum MenuItem {
    itemBack,
    itemPlay,
    itemWatch,
    itemSave,
    itemUndo,
    itemRedo,
    itemCopy,
    itemPaste,
    itemWider,
    itemNarrower,
    itemTaller,
    itemShorter,
    itemFrame,
    itemLeave,
};

class Editor {
  public:
    // Opens what the command line named, then plays the editor's frames until the player leaves
    // (the game's exit, after keepUnsaved).
    [[noreturn]] void run();
    // Leaving with changes not saved keeps them beside the player's levels, as text: a recovery
    // copy of their own for each run, or else their level code on the terminal.
    void keepUnsaved();

  private:
    // editor.cpp
    void say(const std::string &message);
    void open(const std::string &what);
    void save();
    void copyCode();
    void pasteCode();
    void tellUnsaved();
    void judgeWhenSettled();
    void frame(bool judging);
    // editor_input.cpp
    static int paletteCode(int index);
    void moveCursor(int dx, int dy);
    void choose(int index);
    void act(bool place, bool pressed);
    void typed();
    void mouse();
    void input();
    // editor_menu.cpp
    void undo(bool back);
    void resize(int dx, int dy);
    void leave();
    void menuChosen(int item);
    void openMenu();
    int menuClicked();
    void menuInput();
    // editor_draw.cpp
    void draw();
    // editor_playtest.cpp
    void playTest(bool watch);

    EditModel model_;
    std::string path_;  // where Save writes; empty: the data folder's next free level number
    bool text_ = false; // the file is a text source (.txt)
    std::string title_;
    std::string message_;
    bool inPalette_ = false;
    int paletteIndex_ = 1; // the entry the cursor is on in the palette
    int frame_ = 0;
    int oldPad_ = 0;
    int held_ = 0; // frames the d-pad has been held
    // The mouse: where it was, and its buttons, last frame.
    int pointerX_ = -1, pointerY_ = -1;
    unsigned oldMouse_ = 0;
    // Buttons still held from a click that closed the menu or a play-test: they draw nothing
    // until released.
    bool mouseSpent_ = false;
    Board *board_ = nullptr;
    Menu *menu_ = nullptr; // open while not null
    // The level the verdict was last started for, and the frame of the last change.
    std::vector<uint8_t> judged_;
    std::vector<uint8_t> coded_; // the level whose code the run was last told
    int changedAt_ = 0;
    LiveVerdict verdict_{kPlayLevel};
    // Where the verdict runs between the editor's frames (no threads): inside its search, and
    // the play-test or route asked for there, which waits until the search has stopped.
    bool inVerdict_ = false;
    enum class Deferred { kNone, kPlay, kWatch } deferred_ = Deferred::kNone;
};

// Before each frame is flipped: the player's volumes for the mixer; no level is in play
// (editor_playtest.cpp).
void editorFlip();

} // namespace editor
