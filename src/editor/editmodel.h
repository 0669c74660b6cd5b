// What the level editor edits: a level, the cursor, the block chosen from the palette, and the
// edits made so far, which can be undone and redone. Pure logic: drawing and input come later.
#pragma once

#include "levels/legend.h"
#include "levels/levelfile.h"

#include <deque>
#include <string>
#include <vector>

namespace editor {

class EditModel {
  public:
    // The grid's sizes: at most the largest grid a level may have (what every TV mode shows),
    // which the file's grid array holds; the game reads a smaller grid from the array's front.
    // A level made here needs a frame round at least a cell; one opened or pasted may be
    // smaller, down to the game's single cell.
    static constexpr int kMinColumns = 3;
    static constexpr int kMinRows = 3;
    static constexpr int kMaxColumns = levelformat::kMaxColumns;
    static constexpr int kMaxRows = levelformat::kMaxRows;
    // Undo steps kept; the oldest goes when there are more.
    static constexpr int kUndoSteps = 100;
    static constexpr int kDown = 1;
    static constexpr int kUp = -1;

    // A new level (see newLevel).
    EditModel();
    // Edits LEVEL, its history empty and nothing to save. A level in the short layout, which
    // has no start, gets the start of a new level and so has changes to save.
    explicit EditModel(const levels::LevelFile &level);

    // An empty 20 x 16 level inside its frame, the ball in the first empty cell from the top
    // left, colour 0, going down; the history empty, nothing to save.
    void newLevel();

    const levels::LevelFile &level() const { return level_; }
    int columns() const { return level_.width + 1; }
    int rows() const { return level_.height + 1; }
    bool inGrid(int x, int y) const { return x >= 0 && x < columns() && y >= 0 && y < rows(); }
    // The block code in a cell, -1 outside the grid.
    int block(int x, int y) const { return inGrid(x, y) ? level_.at(x, y) : -1; }

    // Changes not saved yet: the level differs from the one last opened or saved.
    bool modified() const;
    void markSaved();

    // The cursor, always in the grid.
    int cursorX() const { return cursorX_; }
    int cursorY() const { return cursorY_; }
    void setCursor(int x, int y);
    void moveCursor(int dx, int dy);

    // The palette: the legend's blocks in its order (legendBegin .. legendEnd).
    int chosen() const { return chosen_; }
    bool choose(int code);
    bool chooseByLetter(char c);
    // Steps through the palette, wrapping round at its ends.
    void chooseNext(int step);

    // One undo step each; false outside the grid or when the cell already holds it.
    bool place(int x, int y);
    bool erase(int x, int y);
    // A drag of the mouse: every cell on the lines between its points gets the chosen block
    // (or is emptied), and the whole drag, with any other edit made during it, is one undo step.
    enum class Stroke { kPlace, kErase };
    void beginStroke(Stroke kind);
    void strokeTo(int x, int y);
    void endStroke();
    bool inStroke() const { return stroking_; }

    // The ball's start, 2 units inside an empty cell of the grid; false for another cell.
    bool setStart(int x, int y);
    int startCellX() const { return level_.startX / levelformat::kCellUnits; }
    int startCellY() const { return level_.startY / levelformat::kCellUnits; }
    bool setStartColour(int colour);  // 0..8
    bool setDirection(int direction); // kDown or kUp

    // A grid of COLUMNS x ROWS within the limits above, keeping the cells both sizes share. A
    // start left outside moves to the nearest cell inside.
    bool resize(int columns, int rows);
    // The frame's corners, edges and sides round the grid; a start on it moves inside.
    void drawFrame();

    // The whole level becomes LEVEL (a pasted code), fitted as the constructor fits it, as one
    // undo step; the cursor stays in the grid.
    void replace(const levels::LevelFile &level);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    int undoSteps() const { return static_cast<int>(undo_.size()); }
    bool undo();
    bool redo();

    // What keeps the level from being played: the game refusing it (a start outside, colour or
    // direction out of range), the ball starting on a block, nothing to destroy, a colour that
    // cannot be had, a block that cannot be reached. Empty when there is nothing.
    std::vector<std::string> problems() const;

  private:
    // LEVEL as the model keeps it: sizes outside the grid array's read as the full 20 x 16 (a
    // level read from bytes never has them), a start the short layout lacks put in the first
    // empty cell, colour 0, going down.
    static levels::LevelFile fitted(const levels::LevelFile &level);
    void apply(int x, int y);
    void commit(const levels::LevelFile &before);
    void clampCursor();
    bool startOnEmptyCell() const;

    levels::LevelFile level_;
    levels::LevelFile saved_;
    int cursorX_ = 0, cursorY_ = 0;
    int chosen_ = blockcode::kDestroyableFirst;
    std::deque<levels::LevelFile> undo_, redo_;
    // The drag under way: the level before it, its kind and its last point.
    bool stroking_ = false;
    bool strokeStarted_ = false;
    Stroke strokeKind_ = Stroke::kPlace;
    levels::LevelFile strokeBefore_;
    int strokeX_ = 0, strokeY_ = 0;
};

} // namespace editor
