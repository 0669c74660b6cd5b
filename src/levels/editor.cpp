// The level editor's screen: the level drawn as the game draws it, with the ball at its start,
// the palette of every block beside it and a cursor that moves over both. The mouse, the keys and
// the controller edit it; a menu (START, Escape) holds everything else. Beside it a thread judges
// the level a moment after each change, and the real game play-tests it.
#include "editor.h"
#include "commands.h"
#include "editmodel.h"
#include "editorfiles.h"
#include "legend.h"
#include "levelfile.h"
#include "liveverdict.h"
#include "sharecode.h"
#include "solver.h"
#include "source.h"
#include "verdict.h"

#include "audio/audio.h"
#include "base/printable.h"
#include "game/board.h"
#include "game/main.h"
#include "game/menu.h"
#include "host/services.h"
#include "res/font.h"
#include "res/rom.h"
#include "wii/console.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using levels::EditModel;

using editorlayout::kFieldX;
using editorlayout::kFieldY;
using editorlayout::kPaletteColumns;
using editorlayout::kPaletteStep;
using editorlayout::kPaletteX;
using editorlayout::kPaletteY;
constexpr int kPaletteRows = (levels::kLegendSize + 1 + kPaletteColumns - 1) / kPaletteColumns;
// The palette's last entry is the ball: A puts its start on an empty cell.
constexpr int kBallEntry = levels::kLegendSize;
// A held direction repeats after this many frames, then every few.
constexpr int kRepeatAfter = 14, kRepeatEvery = 3;
constexpr int kFirstPlayerLevel = 34;
// The number the level in the making is played and judged as: the first of the player's own.
constexpr int kPlayLevel = kFirstPlayerLevel;
// The verdict starts again this many frames after the last change (half a second at 60 frames
// a second, 0.6 s in PAL).
constexpr int kVerdictDelay = 30;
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

struct Editor {
    EditModel model;
    std::string path;  // where Save writes; empty: the data folder's next free level number
    bool text = false; // the file is a text source (.txt)
    std::string title;
    std::string message;
    bool inPalette = false;
    int paletteIndex = 1; // the entry the cursor is on in the palette
    int frame = 0;
    int oldPad = 0;
    int held = 0; // frames the d-pad has been held
    // The mouse: where it was, and its buttons, last frame.
    int pointerX = -1, pointerY = -1;
    unsigned oldMouse = 0;
    // Buttons still held from a click that closed the menu or a play-test: they draw nothing
    // until released.
    bool mouseSpent = false;
    Board *board = nullptr;
    Menu *menu = nullptr; // open while not null
    // The level the verdict was last started for, and the frame of the last change.
    std::vector<uint8_t> judged;
    std::vector<uint8_t> coded; // the level whose code the run was last told
    int changedAt = 0;
    levels::LiveVerdict verdict{kPlayLevel};
    // Where the verdict runs between the editor's frames (no threads): inside its search, and
    // the play-test or route asked for there, which waits until the search has stopped.
    bool inVerdict = false;
    enum class Deferred { kNone, kPlay, kWatch } deferred = Deferred::kNone;
};

Editor &editor() {
    static Editor e;
    return e;
}

void say(Editor &e, const std::string &message) {
    e.message = message;
    std::printf("Editor: %s\n", message.c_str());
}

std::vector<uint8_t> romBytes(const std::string &name) {
    std::vector<uint8_t> bytes;
    rom_stream_t *fd = rom_open(name.c_str(), "rb");
    if (!fd)
        return bytes;
    uint8_t buffer[512];
    for (int n; (n = rom_read(fd, buffer, sizeof buffer)) > 0 && bytes.size() < 65536;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    rom_close(fd);
    return bytes;
}

// Opens what the command line named: nothing (a new level), a level number, a level code, or a
// file. What cannot be opened leaves a new level to edit, says why, and is never saved over: Save
// then makes a new level of the player's own.
void open(Editor &e, const std::string &what) {
    e.title = "a new level";
    if (what.empty())
        return;
    std::vector<uint8_t> bytes;
    std::string error;
    levels::Level level;
    const bool number =
        what.find_first_not_of("0123456789") == std::string::npos && what.size() <= 7;
    const bool code = what.rfind(levels::kShareCodePrefix, 0) == 0;
    if (number) {
        const int nr = std::stoi(what);
        bytes = romBytes("levels/level" + std::to_string(nr));
        // A built-in level opens as a copy, saved as a level of the player's own.
        e.title = nr < kFirstPlayerLevel ? "a copy of level " + what : "level " + what;
        if (nr >= kFirstPlayerLevel)
            e.path = hostServices().dataFolder() + "/levels/level" + std::to_string(nr);
        if (bytes.empty()) {
            // A player's level not there yet is made by saving.
            error = "there is no level " + what;
        } else {
            levels::readLevel("level " + what, bytes, level, error);
        }
    } else if (code) {
        e.title = "a shared level";
        levels::levelOfCode(what, level, error);
    } else {
        e.path = what;
        e.title = what;
        e.text = levels::isSourceName(what);
        bool missing = false;
        if (!hostServices().readFile(what, 1 << 16, bytes, error, &missing) && missing) {
            // A file not there yet: a new level, which saving makes.
            say(e, "A new level: saving makes " + base::printable(what));
            return;
        }
        if (error.empty())
            levels::readLevel(what, bytes, level, error);
        else
            error = base::printable(what) + ": " + error;
    }
    if (!error.empty()) {
        if (number && bytes.empty()) { // a level of the player's own not there yet
            say(e, error);
            return;
        }
        // A file the editor could not read stays as it is: saving makes a level of its own.
        const std::string kept = code ? "" : number ? "level " + what : what;
        say(e, error + ". A new level instead" +
                   (kept.empty() ? "" : ": saving leaves " + base::printable(kept) + " as it is"));
        e.path.clear();
        e.text = false;
        e.title = "a new level";
        return;
    }
    e.model = EditModel(level);
}

void save(Editor &e) {
    const levels::Level &level = e.model.level();
    std::vector<uint8_t> bytes;
    if (e.text) {
        // Written over the source there, whose comments are the maker's.
        const std::string source = levels::sourceOver(e.path, level, "");
        bytes.assign(source.begin(), source.end());
    } else {
        bytes = levels::encodeLevel(level);
    }
    std::string where, error;
    int number = -1;
    if (!hostServices().saveLevel(bytes, e.path, where, number, error)) {
        say(e, "Not saved: " + error);
        return;
    }
    e.model.markSaved();
    e.path = where;
    if (number >= 0)
        e.title = "level " + std::to_string(number);
    std::string message = number >= 0 ? "Saved as level " + std::to_string(number) : "Saved";
    const std::vector<std::string> problems = e.model.problems();
    if (!problems.empty())
        message += "; " + problems.front();
    say(e, message);
    std::printf("Editor: saved in %s\n", base::printable(where).c_str());
}

void copyCode(Editor &e) {
    const std::string code = levels::encodeShareCode(levels::encodeLevel(e.model.level()));
    say(e, hostServices().setClipboard(code)
               ? "The level's code is copied"
               : "The level's code is in the box below: copy it from there");
    std::printf("Editor: code %s\n", code.c_str());
}

// A code pasted, or a link or a sentence with one in it (…#play=CODE, …#edit=CODE), with the
// checks and the fitting of a code opened from the command line.
void pasteCode(Editor &e) {
    std::string pasted;
    if (!hostServices().clipboard(pasted)) {
        say(e, "Paste the code into the box below (Ctrl+V)");
        return;
    }
    levels::Level level;
    std::string error;
    if (!levels::levelOfCode(pasted, level, error)) {
        say(e, error);
        return;
    }
    e.model.replace(level);
    say(e, "The code's level is pasted (Ctrl+Z takes it back)");
}

// The palette entry's block code, or -1 for the ball.
int paletteCode(int index) {
    return index < levels::kLegendSize ? levels::legendBegin()[index].code : -1;
}

int paletteIndexOf(int code) {
    for (int i = 0; i < levels::kLegendSize; i++)
        if (levels::legendBegin()[i].code == code)
            return i;
    return 0;
}

void moveCursor(Editor &e, int dx, int dy) {
    if (e.inPalette) {
        int column = e.paletteIndex % kPaletteColumns + dx;
        int row = e.paletteIndex / kPaletteColumns + dy;
        if (column >= kPaletteColumns) { // on into the field
            e.inPalette = false;
            e.model.setCursor(0, e.model.cursorY());
            return;
        }
        column = column < 0 ? 0 : column;
        row = row < 0 ? 0 : row >= kPaletteRows ? kPaletteRows - 1 : row;
        const int index = row * kPaletteColumns + column;
        if (index <= kBallEntry)
            e.paletteIndex = index;
        return;
    }
    if (dx < 0 && e.model.cursorX() == 0) { // on into the palette
        e.inPalette = true;
        return;
    }
    e.model.moveCursor(dx, dy);
}

// Chooses palette entry INDEX: a block to draw with, or the ball.
void choose(Editor &e, int index) {
    e.paletteIndex = index;
    const int code = paletteCode(index);
    if (code >= 0)
        e.model.choose(code);
}

// A placed or erased cell, or the ball's start.
void act(Editor &e, bool place, bool pressed) {
    const int x = e.model.cursorX(), y = e.model.cursorY();
    const bool ball = e.paletteIndex == kBallEntry;
    if (ball && pressed) {
        const bool onStart = x == e.model.startCellX() && y == e.model.startCellY();
        if (!onStart && place) {
            if (!e.model.setStart(x, y))
                say(e, "The ball starts in an empty cell");
        } else if (onStart && place) {
            e.model.setStartColour((e.model.level().startColor + 1) % blockcode::kColours);
        } else if (onStart) {
            e.model.setDirection(-e.model.level().startDirection);
        }
        return;
    }
    if (ball)
        return;
    if (pressed)
        e.model.beginStroke(place ? EditModel::Stroke::kPlace : EditModel::Stroke::kErase);
    e.model.strokeTo(x, y);
}

void undo(Editor &e, bool back) {
    if (e.model.inStroke())
        e.model.endStroke();
    if (back ? e.model.undo() : e.model.redo())
        say(e, back ? "Undone" : "Redone");
    else
        say(e, back ? "Nothing to undo" : "Nothing to redo");
}

void resize(Editor &e, int dx, int dy) {
    if (!e.model.resize(e.model.columns() + dx, e.model.rows() + dy)) {
        say(e, "The grid is " + std::to_string(EditModel::kMinColumns) + " x " +
                   std::to_string(EditModel::kMinRows) + " to " +
                   std::to_string(EditModel::kMaxColumns) + " x " +
                   std::to_string(EditModel::kMaxRows) + " cells");
        return;
    }
    say(e, "The grid is " + std::to_string(e.model.columns()) + " x " +
               std::to_string(e.model.rows()) + " cells now");
}

void editorFlip();

// Stops a play-test: Ctrl+P again, or Ctrl+E.
bool playTestStopped() {
    for (char c : hostServices().takeTyped())
        if (c == ctrl('P') || c == ctrl('E'))
            return true;
    return false;
}

// The real game plays the level from its start (or the verdict's route plays it); the editor
// comes back as it was.
void playTest(Editor &e, bool watch) {
    if (e.inVerdict) {
        e.deferred = watch ? Editor::Deferred::kWatch : Editor::Deferred::kPlay;
        return;
    }
    const std::vector<uint8_t> file = levels::encodeLevel(e.model.level());
    const std::string refused = Level::problemWith(file.data(), file.size());
    if (!refused.empty()) {
        say(e, "The game would not play it: " + refused);
        return;
    }
    std::string route;
    if (watch && !e.verdict.route(route)) {
        say(e, "No route to watch: " + e.verdict.line());
        return;
    }
    std::printf(watch ? "Editor: watching the route\n" : "Editor: play-testing\n");
    hostServices().holdLevel(kPlayLevel, file);
    const PlayTestEnd end = game_playTest(kPlayLevel, playTestStopped, watch ? &route : nullptr);
    hostServices().holdLevel(kPlayLevel, {});
    setFlipHook(editorFlip);
    e.board->setScreenOffset(kFieldX, kFieldY);
    e.oldPad = readPad(0); // the buttons that ended it press nothing here
    e.oldMouse = ~0u;
    e.mouseSpent = true;
    say(e, end == PlayTestEnd::kCleared ? (watch ? "That is how it is cleared" : "Cleared!")
           : end == PlayTestEnd::kLost  ? "The lives ran out"
                                        : "Back from the play-test");
}

void leave(Editor &e) {
    e.verdict.stop();
    game_exit(); // keeps what is not saved first (keepUnsaved)
}

void menuChosen(Editor &e, int item) {
    switch (item) {
    case itemPlay:
        playTest(e, false);
        break;
    case itemWatch:
        playTest(e, true);
        break;
    case itemSave:
        save(e);
        break;
    case itemUndo:
    case itemRedo:
        undo(e, item == itemUndo);
        break;
    case itemCopy:
        copyCode(e);
        break;
    case itemPaste:
        pasteCode(e);
        break;
    case itemWider:
    case itemNarrower:
        resize(e, item == itemWider ? 1 : -1, 0);
        break;
    case itemTaller:
    case itemShorter:
        resize(e, 0, item == itemTaller ? 1 : -1);
        break;
    case itemFrame:
        e.model.drawFrame();
        break;
    case itemLeave:
        leave(e);
        break;
    default:
        break;
    }
}

void openMenu(Editor &e) {
    delete e.menu;
    e.menu = new Menu(Board::getFont(), Board::getSmallFont());
    for (const char *item : {"Back to the level", "Play-test", "Watch the route", "Save", "Undo",
                             "Redo", "Copy code", "Paste code", "Wider", "Narrower", "Taller",
                             "Shorter", "Frame round", "Leave the editor"})
        e.menu->addItem(item);
    e.menu->setPad(0);
    e.menu->setPosition(kFieldX, 28);
    e.menu->setOldPadData(readPad(0));
}

// The menu's item clicked (or tapped) this frame, else menuselection::kNone.
int menuClicked(Editor &e) {
    int px = -1, py = -1;
    unsigned buttons = 0;
    const bool over = hostServices().pointer(px, py, buttons);
    const bool pressed = (buttons & ~e.oldMouse & 1) != 0;
    e.oldMouse = buttons;
    if (!over || !pressed)
        return menuselection::kNone;
    screen_to_logical(px, py, &px, &py);
    const int item = e.menu->itemAt(px, py);
    return item >= 0 ? item : menuselection::kNone;
}

void menuInput(Editor &e) {
    const int clicked = menuClicked(e);
    int selection = e.menu->getSelection();
    if (clicked != menuselection::kNone)
        selection = clicked;
    if (selection == menuselection::kNone)
        return;
    e.oldPad = e.menu->getOldPadData();
    delete e.menu;
    e.menu = nullptr;
    e.mouseSpent = true;
    if (selection >= 0)
        menuChosen(e, selection);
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

void typed(Editor &e) {
    for (char c : hostServices().takeTyped()) {
        const CtrlKey *key = std::find_if(std::begin(kCtrlKeys), std::end(kCtrlKeys),
                                          [c](const CtrlKey &k) { return ctrl(k.letter) == c; });
        if (key != std::end(kCtrlKeys))
            menuChosen(e, key->item);
        else if (e.model.chooseByLetter(c))
            e.paletteIndex = paletteIndexOf(e.model.chosen());
    }
}

// The mouse: the cursor follows it over the field; the left button places (or chooses on the
// palette), the right one erases; held, they draw a stroke.
void mouse(Editor &e) {
    int px = -1, py = -1;
    unsigned buttons = 0;
    const bool over = hostServices().pointer(px, py, buttons);
    if (over)
        screen_to_logical(px, py, &px, &py);
    e.mouseSpent = e.mouseSpent && (buttons & 3);
    if (e.mouseSpent)
        buttons = 0;
    const unsigned pressed = buttons & ~e.oldMouse;
    const bool moved = px != e.pointerX || py != e.pointerY;
    e.oldMouse = buttons;
    e.pointerX = px;
    e.pointerY = py;
    if (!over)
        return;
    const int column = px >= kFieldX ? (px - kFieldX) / screen_tile_width : -1;
    const int row = py >= kFieldY ? (py - kFieldY) / screen_tile_height : -1;
    const bool onField = e.model.inGrid(column, row);
    if (onField && (moved || buttons)) {
        e.inPalette = false;
        e.model.setCursor(column, row);
    }
    if (pressed & 1) {
        const int pc = (px - kPaletteX) / kPaletteStep, pr = (py - kPaletteY) / kPaletteStep;
        if (px >= kPaletteX && py >= kPaletteY && pc < kPaletteColumns && pr < kPaletteRows &&
            pr * kPaletteColumns + pc <= kBallEntry) {
            choose(e, pr * kPaletteColumns + pc);
            return;
        }
    }
    // A drag that comes onto the field from beside it starts its stroke there.
    if (onField && (buttons & 3))
        act(e, (buttons & 1) != 0,
            (pressed & 3) != 0 || (e.paletteIndex != kBallEntry && !e.model.inStroke()));
}

void input(Editor &e) {
    const int pad = readPad(0);
    const int pressed = pad & ~e.oldPad;
    e.oldPad = pad;
    const int dpad = pad & (BUTTON_LEFT | BUTTON_RIGHT | BUTTON_UP | BUTTON_DOWN);
    e.held = dpad ? e.held + 1 : 0;
    const bool step = e.held == 1 || (e.held > kRepeatAfter && e.held % kRepeatEvery == 0);
    if (step)
        moveCursor(e, (dpad & BUTTON_RIGHT ? 1 : 0) - (dpad & BUTTON_LEFT ? 1 : 0),
                   (dpad & BUTTON_DOWN ? 1 : 0) - (dpad & BUTTON_UP ? 1 : 0));
    mouse(e);
    if (e.inPalette) {
        if (pressed & BUTTON_A)
            choose(e, e.paletteIndex);
    } else if (pad & (BUTTON_A | BUTTON_Y)) {
        const bool place = (pad & BUTTON_A) != 0;
        act(e, place, (pressed & (place ? BUTTON_A : BUTTON_Y)) != 0);
    } else if (e.model.inStroke() && !(e.oldMouse & 3)) {
        e.model.endStroke();
    }
    typed(e);
    if (pressed & BUTTON_START)
        openMenu(e);
}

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

void draw(Editor &e) {
    Board &b = *e.board;
    Font *font = Board::getSmallFont();
    std::string line = "Editing " + e.title + (e.model.modified() ? " (not saved)" : "");
    font->print(kFieldX, 4, line.c_str());
    if (e.menu) {
        e.menu->paint();
        return;
    }
    const levels::Level &level = e.model.level();
    const bool blink = (e.frame / 16) % 2 == 0;
    b.setScreenOffset(kFieldX, kFieldY);
    for (int y = 0; y < e.model.rows(); y++)
        for (int x = 0; x < e.model.columns(); x++)
            b.paintBlock(x, y, level.at(x, y));
    // The cursor: the chosen block, blinking in its cell.
    const int chosen = e.paletteIndex == kBallEntry ? -1 : e.model.chosen();
    if (!e.inPalette && blink)
        b.paintBlock(e.model.cursorX(), e.model.cursorY(), chosen >= 0 ? chosen : 0);
    // The ball at its start, as the level begins, over the cursor.
    drawBall(kFieldX + level.startX * screen_tile_width / 16,
             kFieldY + level.startY * screen_tile_height / 16, level.startColor, 0);
    // The palette, its chosen entry blinking when the cursor is on it.
    for (int i = 0; i <= kBallEntry; i++) {
        if (e.inPalette && i == e.paletteIndex && !blink)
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
    const levels::LegendEntry *entry = levels::legendForCode(e.model.chosen());
    const std::string what = e.paletteIndex == kBallEntry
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
    const int underField = kFieldY + e.model.rows() * screen_tile_height + 4;
    if (underField + 3 * 19 <= bottom) {
        y = underField;
    } else {
        x = kPaletteX;
        width = kFieldX - kPaletteX - 8;
        y += 10;
    }
    std::string verdict = e.verdict.line();
    if (x == kPaletteX) // its first words only: "can be cleared", "cannot be cleared", ...
        verdict = verdict.substr(0, verdict.find(':'));
    // The last message, or a hint where the verdict leaves room for it.
    const std::vector<std::string> verdictLines = wrap("Verdict: " + verdict, width);
    const size_t room = y < bottom ? (size_t)((bottom - y) / 19) : 0;
    std::vector<std::string> lines = wrap(
        e.message.empty() ? "Escape or START: the menu. Ctrl+Z undo, Ctrl+P play-test." : e.message,
        width);
    if (e.message.empty() && lines.size() + verdictLines.size() > room)
        lines.clear();
    lines.insert(lines.end(), verdictLines.begin(), verdictLines.end());
    for (const std::string &l : lines) {
        if (y + 19 > bottom)
            break;
        font->print(x, y, l.c_str());
        y += 19;
    }
}

// Before each frame is flipped: the player's volumes for the mixer; no level is in play.
void editorFlip() {
    hostServices().showingLevel(-1);
    int music = 100, effects = 100;
    hostServices().soundVolumes(music, effects);
    setMixVolumes(music, effects);
}

void frame(Editor &e, bool judging);

// A moment after each change the verdict starts again on the level as it is then.
void judgeWhenSettled(Editor &e) {
    const std::vector<uint8_t> file = levels::encodeLevel(e.model.level());
    if (file == e.judged) {
        e.changedAt = e.frame;
        return;
    }
    if (e.frame - e.changedAt < kVerdictDelay && !e.judged.empty())
        return;
    e.judged = file;
    e.verdict.start(file, [&e, file] {
        // A frame of the editor between two slices of the search, which stops when the level
        // changes or the player asks for a play-test.
        e.inVerdict = true;
        frame(e, false);
        e.inVerdict = false;
        const bool same = levels::encodeLevel(e.model.level()) == file;
        if (!same)
            e.changedAt = e.frame;
        return same && e.deferred == Editor::Deferred::kNone;
    });
    // A run that must repeat itself frame for frame waits for the verdict.
    if (hostServices().hasFeature(HostServices::Feature::Repeatable))
        e.verdict.wait();
    // A play-test asked for while the search ran here; the verdict starts again afterwards.
    if (e.deferred != Editor::Deferred::kNone) {
        const bool watch = e.deferred == Editor::Deferred::kWatch;
        e.deferred = Editor::Deferred::kNone;
        e.judged.clear();
        playTest(e, watch);
    }
}

// One frame of the editor: its input, the verdict when JUDGING (not while the verdict's own
// search runs it), the picture and the sound.
void frame(Editor &e, bool judging) {
    if (e.menu)
        menuInput(e);
    else
        input(e);
    if (judging)
        judgeWhenSettled(e);
    // The page's Copy link reads the level's code: told again only when the level changed.
    std::vector<uint8_t> file = levels::encodeLevel(e.model.level());
    if (file != e.coded) {
        hostServices().editingLevel(levels::encodeShareCode(file));
        e.coded = std::move(file);
    }
    // The page's Erase button shows whether the piece is the empty one.
    const levels::LegendEntry *piece = levels::legendForCode(e.model.chosen());
    hostServices().editingWith(e.paletteIndex == kBallEntry || !piece ? '\0' : piece->cell);
    draw(e);
    playAudio();
    flip_buffers();
    e.frame++;
}

// Leaving with changes not saved keeps them beside the player's levels, as text: a recovery
// copy of their own for each run, or else their level code on the terminal.
void keepUnsaved() {
    Editor &e = editor();
    e.verdict.stop();
    if (!e.model.modified())
        return;
    const std::string note = "Changes to " + e.title + " not saved when the editor closed.";
    const std::string source = e.text ? levels::sourceOver(e.path, e.model.level(), note)
                                      : levels::formatLevelSource(e.model.level(), note);
    std::printf("Editor: %s\n",
                levels::keepUnsaved(hostServices().dataFolder(), source, e.model.level()).c_str());
}

// The changes a run before this one could not save, named at the start.
void tellUnsaved(Editor &e) {
    const std::string note =
        levels::unsavedNote(levels::unsavedCopies(hostServices().dataFolder()), e.path);
    if (note.empty())
        return;
    std::printf("Editor: %s\n", note.c_str());
    // What the opening said comes first on the screen: the note is then on the terminal only,
    // where both fit.
    if (e.message.empty())
        e.message = note;
}

} // namespace

int main_editor(int, char **) {
    game_setup();
    game_startSound(); // the console's order: the sound, then the board with the controllers
    Board::initialize();
    setFlipHook(editorFlip);
    Editor &e = editor();
    e.board = new Board(); // kept to the end of the process, like the game's
    e.board->setScreenOffset(kFieldX, kFieldY);
    open(e, hostServices().editWhat());
    tellUnsaved(e);
    game_setBeforeExit(keepUnsaved);
    for (;;)
        frame(e, true);
}
