// The level editor's screen: the level drawn as the game draws it, with the ball at its start,
// the palette of every block beside it and a cursor that moves over both. The controller and
// the keys edit it: the d-pad moves the cursor, A places the chosen block (or, on the palette,
// chooses one), Y erases, START saves.
#include "editmodel.h"
#include "legend.h"
#include "levelfile.h"
#include "source.h"

#include "game/board.h"
#include "host/services.h"
#include "res/font.h"
#include "res/rom.h"
#include "wii/console.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using levels::EditModel;

// The field where the game has it; the palette in the column left of it.
constexpr int kFieldX = 160, kFieldY = 30;
constexpr int kPaletteX = 10, kPaletteY = 30, kPaletteColumns = 5, kPaletteStep = 26;
constexpr int kPaletteRows = (levels::kLegendSize + 1 + kPaletteColumns - 1) / kPaletteColumns;
// The palette's last entry is the ball: A puts its start on an empty cell.
constexpr int kBallEntry = levels::kLegendSize;
// A held direction repeats after this many frames, then every few.
constexpr int kRepeatAfter = 14, kRepeatEvery = 3;
constexpr int kFirstPlayerLevel = 34;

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
    Board *board = nullptr;
};

Editor &editor() {
    static Editor e;
    return e;
}

bool endsWith(const std::string &s, const char *tail) {
    const std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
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

// Opens what the command line named: nothing (a new level), a level number, or a file.
void open(Editor &e, const std::string &what) {
    e.title = "a new level";
    if (what.empty())
        return;
    std::vector<uint8_t> bytes;
    std::string error;
    const bool number =
        what.find_first_not_of("0123456789") == std::string::npos && what.size() <= 7;
    if (number) {
        const int nr = std::stoi(what);
        bytes = romBytes("levels/level" + std::to_string(nr));
        if (bytes.empty())
            error = "there is no level " + what;
        // A built-in level opens as a copy, saved as a level of the player's own.
        e.title = nr < kFirstPlayerLevel ? "a copy of level " + what : "level " + what;
        if (nr >= kFirstPlayerLevel)
            e.path = HOST_DataFolder() + "/levels/level" + std::to_string(nr);
    } else {
        e.path = what;
        e.title = what;
        e.text = endsWith(what, ".txt");
        HOST_ReadFile(what, 1 << 16, bytes, error);
    }
    levels::Level level;
    if (error.empty()) {
        if (e.text) {
            std::vector<std::string> errors;
            if (!levels::parseLevelSource(std::string(bytes.begin(), bytes.end()), what, level,
                                          errors))
                error = errors.empty() ? "not a level source" : errors.front();
        } else if (!levels::fileProblem(bytes).empty()) {
            error = "not a level: " + levels::fileProblem(bytes);
        } else if (!levels::decodeLevel(bytes, level, error)) {
            error = "not a level: " + error;
        }
    }
    if (!error.empty()) {
        // What cannot be opened leaves a new level to edit, and says why.
        e.message = error;
        std::printf("Editor: %s\n", error.c_str());
        if (!number && !e.text)
            e.path.clear();
        return;
    }
    e.model = EditModel(level);
}

void save(Editor &e) {
    const levels::Level &level = e.model.level();
    std::vector<uint8_t> bytes;
    if (e.text) {
        const std::string source = levels::formatLevelSource(level, "");
        bytes.assign(source.begin(), source.end());
    } else {
        bytes = levels::encodeLevel(level);
    }
    std::string where, error;
    int number = -1;
    if (!HOST_SaveLevel(bytes, e.path, where, number, error)) {
        e.message = "Not saved: " + error;
    } else {
        e.model.markSaved();
        e.path = where;
        e.message = number >= 0 ? "Saved as level " + std::to_string(number) : "Saved";
        if (number >= 0)
            e.title = "level " + std::to_string(number);
        const std::vector<std::string> problems = e.model.problems();
        if (!problems.empty())
            e.message += "; " + problems.front();
    }
    std::printf("Editor: %s (%s)\n", e.message.c_str(), where.c_str());
}

// The palette entry's block code, or -1 for the ball.
int paletteCode(int index) {
    return index < levels::kLegendSize ? levels::legendBegin()[index].code : -1;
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

// A placed or erased cell, or the ball's start.
void act(Editor &e, bool place, bool pressed) {
    const int x = e.model.cursorX(), y = e.model.cursorY();
    const bool ball = e.paletteIndex == kBallEntry;
    if (ball && pressed) {
        const bool onStart = x == e.model.startCellX() && y == e.model.startCellY();
        if (!onStart)
            e.model.setStart(x, y);
        else if (place)
            e.model.setStartColour((e.model.level().startColor + 1) % blockcode::kColours);
        else
            e.model.setDirection(-e.model.level().startDirection);
        return;
    }
    if (ball)
        return;
    if (pressed)
        e.model.beginStroke(place ? EditModel::Stroke::kPlace : EditModel::Stroke::kErase);
    e.model.strokeTo(x, y);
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
    if (e.inPalette) {
        if (pressed & BUTTON_A) {
            const int code = paletteCode(e.paletteIndex);
            if (code >= 0)
                e.model.choose(code);
        }
    } else if (pad & (BUTTON_A | BUTTON_Y)) {
        const bool place = (pad & BUTTON_A) != 0;
        act(e, place, (pressed & (place ? BUTTON_A : BUTTON_Y)) != 0);
    } else if (e.model.inStroke()) {
        e.model.endStroke();
    }
    if (pressed & BUTTON_START)
        save(e);
}

void draw(Editor &e) {
    Board &b = *e.board;
    const levels::Level &level = e.model.level();
    const bool blink = (e.frame / 16) % 2 == 0;
    for (int y = 0; y < e.model.rows(); y++)
        for (int x = 0; x < e.model.columns(); x++)
            b.paintBlock(x, y, level.at(x, y));
    // The ball at its start, as the level begins.
    const int colour = level.startColor;
    if (Ball::balls && colour >= 0 && colour < blockcode::kColours) {
        tile_t &ball = Ball::balls[colour];
        put_image_textured(kFieldX + level.startX * screen_tile_width / 16,
                           kFieldY + level.startY * screen_tile_height / 16, &ball, 5,
                           ball.w * screen_tile_width / 16, ball.h * screen_tile_height / 16, 1);
    }
    // The cursor: the chosen block, blinking in its cell.
    const int chosen = e.paletteIndex == kBallEntry ? -1 : e.model.chosen();
    if (!e.inPalette && blink)
        b.paintBlock(e.model.cursorX(), e.model.cursorY(), chosen >= 0 ? chosen : 0);
    // The palette, its chosen entry blinking when the cursor is on it.
    b.setScreenOffset(kPaletteX, kPaletteY);
    for (int i = 0; i <= kBallEntry; i++) {
        if (e.inPalette && i == e.paletteIndex && !blink)
            continue;
        const int code = paletteCode(i);
        const int px = (i % kPaletteColumns) * kPaletteStep,
                  py = (i / kPaletteColumns) * kPaletteStep;
        if (code >= 0) {
            b.setScreenOffset(kPaletteX + px, kPaletteY + py);
            b.paintBlock(0, 0, code);
        } else if (Ball::balls) {
            tile_t &ball = Ball::balls[colour];
            put_image_textured(kPaletteX + px + 4, kPaletteY + py + 4, &ball, 5, 14, 14, 1);
        }
    }
    b.setScreenOffset(kFieldX, kFieldY);
    Font *font = Board::getSmallFont();
    const int textY = kFieldY + e.model.rows() * screen_tile_height + 2;
    const levels::LegendEntry *entry = levels::legendForCode(e.model.chosen());
    std::string line = e.paletteIndex == kBallEntry
                           ? "ball start: A moves it, again its colour, Y its way"
                           : std::string("block: ") + (entry ? entry->name : "?");
    font->print(kPaletteX, textY, line.c_str());
    line = "Editing " + e.title + (e.model.modified() ? " (not saved)" : "");
    font->print(kPaletteX, textY + 19, line.c_str());
    font->print(kPaletteX, textY + 38,
                e.message.empty() ? "A place  Y erase  left of the field: blocks  START save"
                                  : e.message.c_str());
}

// Leaving with changes not saved keeps them beside the player's levels, as text.
void keepUnsaved() {
    Editor &e = editor();
    if (e.model.modified()) {
        const std::string source = levels::formatLevelSource(
            e.model.level(), "Changes to " + e.title + " not saved when the editor closed.");
        std::string where, error;
        int number = -1;
        const std::string folder = HOST_DataFolder();
        const std::string path = folder.empty() ? "" : folder + "/levels/unsaved.txt";
        if (!path.empty() && HOST_SaveLevel(std::vector<uint8_t>(source.begin(), source.end()),
                                            path, where, number, error))
            std::printf("Editor: the changes not saved are kept in %s\n", where.c_str());
        else
            std::printf("Editor: the changes not saved are lost: %s\n",
                        path.empty() ? "there is no data folder" : error.c_str());
    }
}

} // namespace

int main_editor(int, char **) {
    game_setup();
    Board::initialize();
    Editor &e = editor();
    e.board = new Board(); // kept to the end of the process, like the game's
    e.board->setScreenOffset(kFieldX, kFieldY);
    std::string what;
    HOST_Editing(what);
    open(e, what);
    game_setBeforeExit(keepUnsaved);
    for (;;) {
        input(e);
        draw(e);
        flip_buffers();
        e.frame++;
    }
}
