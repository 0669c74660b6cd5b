// The level editor's paste: the input is the clipboard's text (a code, a link or a sentence with
// one, or anything else), then, after a NUL byte, the edits a player's hands make on what it
// pasted. Text without a code is taken instead as a level as any decoder might give it (its
// header words and grid bytes unchecked), to reach the model's own fitting. The paste's level
// must be one the game plays, and however it is edited the model's grid, cursor and start stay
// inside the grid array, as the editor's screen draws them.
#include "editor/editmodel.h"
#include "game/level.h"
#include "game/levelformat.h"
#include "levels/levelfile.h"
#include "levels/sharecode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using editor::EditModel;

void check(bool holds) {
    if (!holds)
        std::abort();
}

// The cells the editor's screen reads of the model each frame lie in the grid array, and so do
// the cursor's.
void bounds(const EditModel &model) {
    const levels::LevelFile &level = model.level();
    check(model.columns() >= 1 && model.columns() <= EditModel::kMaxColumns);
    check(model.rows() >= 1 && model.rows() <= EditModel::kMaxRows);
    check(level.columnCells() == model.rows());
    check(levelformat::cellIndex(model.columns() - 1, model.rows() - 1, level.columnCells()) <
          (int)level.cells.size());
    check(model.inGrid(model.cursorX(), model.cursorY()));
}

// What the editor's screen reads of the model each frame: every cell of the grid, and the
// cursor's.
void draw(const EditModel &model) {
    bounds(model);
    const levels::LevelFile &level = model.level();
    unsigned sum = 0;
    for (int x = 0; x < model.columns(); x++)
        for (int y = 0; y < model.rows(); y++)
            sum += (unsigned)level.at(x, y) + (unsigned)model.block(x, y);
    check(sum % 2 == 0); // the two reads agree, and the loop is not optimised away
    check(model.block(model.cursorX(), model.cursorY()) >= 0);
}

// A level as a decoder that checks nothing would give it: header words, then grid bytes.
levels::LevelFile rawLevel(const std::string &bytes) {
    levels::LevelFile level;
    int32_t words[8] = {};
    std::memcpy(words, bytes.data(), std::min(bytes.size(), sizeof words));
    level.width = words[0];
    level.height = words[1];
    level.startX = words[2];
    level.startY = words[3];
    level.startColor = words[4];
    level.startDirection = words[5];
    level.shortLayout = bytes.size() > sizeof words && (bytes[sizeof words] & 1) != 0;
    if (bytes.size() > sizeof words + 1)
        std::memcpy(level.cells.data(), bytes.data() + sizeof words + 1,
                    std::min(bytes.size() - sizeof words - 1, level.cells.size()));
    return level;
}

// One edit from two bytes: what it is, and where (a cell of a 24 x 20 area round the grid, so
// that edits outside it are tried too).
void edit(EditModel &model, uint8_t what, uint8_t where) {
    const int x = where % 24 - 2, y = where / 24 % 20 - 2;
    switch (what % 12) {
    case 0:
        model.place(x, y);
        break;
    case 1:
        model.erase(x, y);
        break;
    case 2:
        model.beginStroke(what & 16 ? EditModel::Stroke::kErase : EditModel::Stroke::kPlace);
        model.strokeTo(x, y);
        break;
    case 3:
        model.strokeTo(x, y);
        break;
    case 4:
        model.endStroke();
        break;
    case 5:
        model.setStart(x, y);
        break;
    case 6:
        model.resize(model.columns() + x % 3 - 1, model.rows() + y % 3 - 1);
        break;
    case 7:
        model.undo();
        break;
    case 8:
        model.redo();
        break;
    case 9:
        model.drawFrame();
        break;
    case 10:
        model.setCursor(x, y);
        model.chooseNext(where % 5 - 2);
        break;
    default:
        model.setStartColour(where % 10);
        model.setDirection(where & 1 ? EditModel::kUp : EditModel::kDown);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t nul = input.find('\0');
    const std::string clipboard = input.substr(0, nul);
    const std::string edits = nul == std::string::npos ? "" : input.substr(nul + 1);

    EditModel model;
    levels::LevelFile level;
    std::string error;
    if (clipboard.find(levels::kShareCodePrefix) != std::string::npos) {
        if (!levels::levelOfCode(clipboard, level, error)) {
            check(!error.empty() && error.find('\n') == std::string::npos);
            return 0; // refused: the model is not touched
        }
        const std::vector<uint8_t> file = levels::encodeLevel(level);
        check(Level::problemWith(file.data(), file.size()).empty());
    } else {
        level = rawLevel(clipboard);
    }
    model.replace(level);
    draw(model);
    // The whole grid edited when no edits are given, as a drag over it would.
    if (edits.empty()) {
        model.beginStroke(EditModel::Stroke::kPlace);
        for (int x = 0; x < model.columns(); x++)
            for (int y = 0; y < model.rows(); y++)
                model.strokeTo(x, y);
        model.endStroke();
        draw(model);
    }
    for (size_t i = 0; i + 1 < edits.size(); i += 2) {
        edit(model, (uint8_t)edits[i], (uint8_t)edits[i + 1]);
        bounds(model);
    }
    draw(model);
    while (model.undo())
        bounds(model);
    draw(model);
    return 0;
}
