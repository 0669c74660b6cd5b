/*
 * Keeps one level under edit and changes it by a shared pattern: an edit copies the level, alters
 * level_ and hands the copy to commit, which stores it for undo if the level really differs. While
 * a drag is under way commit stores nothing, and endStroke makes one step from the copy taken when
 * the drag began. The history holds whole levels, so undo and redo just exchange level_ with the
 * top of a stack. Cursor and chosen block lie outside the history, so whatever may shrink the grid
 * must clamp the cursor afterwards.
 */
#include "editmodel.h"

#include "levels/rules.h"

#include <algorithm>
#include <cstdlib>

namespace editor {

using levelformat::kCellUnits;
using levelformat::kColumns;
using levelformat::kRows;
using levels::checkLevel;
using levels::CheckOptions;
using levels::encodeLevel;
using levels::kLegendSize;
using levels::kStartInset;
using levels::legendBegin;
using levels::LegendEntry;
using levels::legendForCell;
using levels::legendForCode;
using levels::LevelFile;
using playrules::kBallSize;

using namespace blockcode; // the game's block codes, read throughout

namespace {

// Compares the encoded forms; the layout flag is compared on its own, so a short-layout level
// always differs from its fitted copy.
bool sameLevel(const LevelFile &a, const LevelFile &b) {
    return a.shortLayout == b.shortLayout && encodeLevel(a) == encodeLevel(b);
}

// The units of a ball starting in cell N.
int startUnits(int n) {
    return n * kCellUnits + kStartInset;
}

// The ball's start in the first empty cell, inside the frame first, then anywhere; the top-left
// inner cell when all are full.
void putStartInFirstEmptyCell(LevelFile &level) {
    // width and height are the last column and row, not counts: with width 19 the first pass looks
    // at columns 1 to 18, the second at 0 to 19.
    for (int inset : {1, 0})
        for (int y = inset; y <= level.height - inset; ++y)
            for (int x = inset; x <= level.width - inset; ++x)
                if (level.at(x, y) == kEmpty) {
                    level.startX = startUnits(x);
                    level.startY = startUnits(y);
                    return;
                }
    // In a grid one cell wide or high the inner index 1 does not exist, so min falls back to 0.
    level.startX = startUnits(std::min(1, level.width));
    level.startY = startUnits(std::min(1, level.height));
}

} // namespace

EditModel::EditModel() {
    newLevel();
}

// saved_ takes the level as given, not as fitted, so whatever fitted changes shows up in modified.
EditModel::EditModel(const LevelFile &level) : level_(fitted(level)), saved_(level) {
    setCursor(startCellX(), startCellY());
}

LevelFile EditModel::fitted(const LevelFile &level) {
    LevelFile fit = level;
    // One size out of range replaces both. This comes before the start is placed, because that
    // search runs over width and height.
    if (fit.width < 0 || fit.width >= kMaxColumns || fit.height < 0 || fit.height >= kMaxRows) {
        fit.width = kColumns - 1;
        fit.height = kRows - 1;
    }
    if (fit.shortLayout) {
        fit.shortLayout = false;
        fit.startColor = 0;
        fit.startDirection = kDown;
        putStartInFirstEmptyCell(fit);
    }
    return fit;
}

void EditModel::newLevel() {
    level_ = LevelFile{};
    level_.width = kColumns - 1;
    level_.height = kRows - 1;
    level_.startColor = 0;
    level_.startDirection = kDown;
    drawFrame(); // also puts the start in the first empty cell inside
    saved_ = level_;
    // drawFrame above has committed a step of its own, so the history is cleared only after it.
    undo_.clear();
    redo_.clear();
    stroking_ = false;
    setCursor(startCellX(), startCellY());
}

// Compares contents instead of keeping a flag, so undoing back to the saved level makes it
// unmodified again.
bool EditModel::modified() const {
    return !sameLevel(level_, saved_);
}

void EditModel::markSaved() {
    saved_ = level_;
}

void EditModel::setCursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
    clampCursor();
}

void EditModel::moveCursor(int dx, int dy) {
    setCursor(cursorX_ + dx, cursorY_ + dy);
}

void EditModel::clampCursor() {
    cursorX_ = std::clamp(cursorX_, 0, columns() - 1);
    cursorY_ = std::clamp(cursorY_, 0, rows() - 1);
}

bool EditModel::choose(int code) {
    if (!legendForCode(code))
        return false;
    chosen_ = code;
    return true;
}

bool EditModel::chooseByLetter(char c) {
    const LegendEntry *entry = legendForCell(c);
    if (!entry)
        return false;
    chosen_ = entry->code;
    return true;
}

void EditModel::chooseNext(int step) {
    const LegendEntry *current = legendForCode(chosen_);
    const int at = current ? static_cast<int>(current - legendBegin()) : 0;
    // The remainder of a negative number is negative in C++, hence the second addition: from entry
    // 0 with step -1 the result is kLegendSize - 1, the last entry.
    const int next = ((at + step) % kLegendSize + kLegendSize) % kLegendSize;
    chosen_ = legendBegin()[next].code;
}

// Call it after level_ has changed, with the level as it was before. An edit that changed nothing
// leaves both stacks alone, so redo stays possible.
void EditModel::commit(const LevelFile &before) {
    // During a drag, the drag's end makes the step.
    if (stroking_ || sameLevel(before, level_))
        return;
    undo_.push_back(before);
    if (static_cast<int>(undo_.size()) > kUndoSteps)
        undo_.pop_front();
    // The undone levels followed from a state that this edit has replaced.
    redo_.clear();
}

void EditModel::replace(const LevelFile &level) {
    const LevelFile before = level_;
    level_ = fitted(level);
    clampCursor();
    commit(before);
}

bool EditModel::place(int x, int y) {
    if (!inGrid(x, y) || level_.at(x, y) == chosen_)
        return false;
    const LevelFile before = level_;
    level_.set(x, y, chosen_);
    commit(before);
    return true;
}

bool EditModel::erase(int x, int y) {
    if (!inGrid(x, y) || level_.at(x, y) == kEmpty)
        return false;
    const LevelFile before = level_;
    level_.set(x, y, kEmpty);
    commit(before);
    return true;
}

void EditModel::beginStroke(Stroke kind) {
    if (stroking_)
        endStroke();
    stroking_ = true;
    strokeStarted_ = false;
    strokeKind_ = kind;
    strokeBefore_ = level_;
}

// Cells outside the grid are skipped, so a drag may leave the grid and come back; its last point
// is kept even when outside.
void EditModel::apply(int x, int y) {
    if (inGrid(x, y))
        level_.set(x, y, strokeKind_ == Stroke::kPlace ? chosen_ : kEmpty);
}

void EditModel::strokeTo(int x, int y) {
    if (!stroking_)
        return;
    if (!strokeStarted_) {
        strokeStarted_ = true;
        apply(x, y);
    } else {
        // Every cell of the line from the last point (Bresenham's), so that a fast drag leaves
        // no gaps.
        int cx = strokeX_, cy = strokeY_;
        const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
        const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
        // From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2: the cells are (0,0), (1,0),
        // (2,1) and (3,1), with the step down taken when e2 has fallen to 2.
        int err = dx + dy;
        for (;;) {
            apply(cx, cy);
            if (cx == x && cy == y)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                cx += sx;
            }
            if (e2 <= dx) {
                err += dx;
                cy += sy;
            }
        }
    }
    strokeX_ = x;
    strokeY_ = y;
}

void EditModel::endStroke() {
    if (!stroking_)
        return;
    // Cleared before commit, which returns at once while a stroke is on.
    stroking_ = false;
    commit(strokeBefore_);
}

bool EditModel::startOnEmptyCell() const {
    return inGrid(startCellX(), startCellY()) && level_.at(startCellX(), startCellY()) == kEmpty;
}

bool EditModel::setStart(int x, int y) {
    if (!inGrid(x, y) || level_.at(x, y) != kEmpty)
        return false;
    const LevelFile before = level_;
    level_.startX = startUnits(x);
    level_.startY = startUnits(y);
    commit(before);
    return true;
}

bool EditModel::setStartColour(int colour) {
    if (colour < 0 || colour >= kColours)
        return false;
    const LevelFile before = level_;
    level_.startColor = colour;
    commit(before);
    return true;
}

bool EditModel::setDirection(int direction) {
    if (direction != kDown && direction != kUp)
        return false;
    const LevelFile before = level_;
    level_.startDirection = direction;
    commit(before);
    return true;
}

bool EditModel::resize(int newColumns, int newRows) {
    if (newColumns < kMinColumns || newColumns > kMaxColumns || newRows < kMinRows ||
        newRows > kMaxRows)
        return false;
    const LevelFile before = level_;
    LevelFile resized = level_;
    resized.width = newColumns - 1;
    resized.height = newRows - 1;
    resized.cells.fill(kEmpty);
    // The grid bytes are laid out by the number of rows, so every kept cell is copied over.
    for (int x = 0; x < std::min(columns(), newColumns); ++x)
        for (int y = 0; y < std::min(rows(), newRows); ++y)
            resized.set(x, y, level_.at(x, y));
    // The furthest start at which the whole ball still lies in the new grid; each axis is
    // corrected on its own.
    const int lastX = newColumns * kCellUnits - kBallSize;
    const int lastY = newRows * kCellUnits - kBallSize;
    if (resized.startX > lastX)
        resized.startX = startUnits(newColumns - 1);
    if (resized.startY > lastY)
        resized.startY = startUnits(newRows - 1);
    level_ = resized;
    commit(before);
    // Must follow the assignment to level_, since the clamp reads the new size from it.
    clampCursor();
    return true;
}

void EditModel::drawFrame() {
    const LevelFile before = level_;
    const int right = columns() - 1, bottom = rows() - 1;
    // The edges leave out the corners, which have their own blocks: in a 3 x 3 grid each edge is
    // one cell and (1,1) is the only inner one.
    for (int x = 1; x < right; ++x) {
        level_.set(x, 0, kFrameTop);
        level_.set(x, bottom, kFrameBottom);
    }
    for (int y = 1; y < bottom; ++y) {
        level_.set(0, y, kFrameLeft);
        level_.set(right, y, kFrameRight);
    }
    level_.set(0, 0, kFrameTopLeft);
    level_.set(right, 0, kFrameTopRight);
    level_.set(0, bottom, kFrameBottomLeft);
    level_.set(right, bottom, kFrameBottomRight);
    // Checked once the frame is drawn, so that its cells count as full in the search for an empty
    // one.
    const int sx = startCellX(), sy = startCellY();
    if (sx <= 0 || sy <= 0 || sx >= right || sy >= bottom)
        putStartInFirstEmptyCell(level_);
    commit(before);
}

bool EditModel::undo() {
    if (undo_.empty())
        return false;
    // Closing the drag first makes its changes a step of their own, which is then the one taken
    // back.
    if (stroking_)
        endStroke();
    redo_.push_back(level_);
    level_ = undo_.back();
    undo_.pop_back();
    clampCursor();
    return true;
}

bool EditModel::redo() {
    if (redo_.empty())
        return false;
    undo_.push_back(level_);
    level_ = redo_.back();
    redo_.pop_back();
    // The level brought back may have a smaller grid than the one just left.
    clampCursor();
    return true;
}

std::vector<std::string> EditModel::problems() const {
    CheckOptions options;
    options.playerLevel = true;
    options.openFrame = true; // the ball turns at the field's edge: an open frame is allowed
    return checkLevel(level_, options);
}

} // namespace editor
