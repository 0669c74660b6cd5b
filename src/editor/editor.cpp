// The level editor's life: what it opens and saves, the level's code, each of its frames with
// the verdict beside it, and what it keeps of changes not saved when it closes.
#include "editor.h"
#include "editorfiles.h"

#include "audio/audio.h"
#include "base/printable.h"
#include "game/board.h"
#include "game/main.h"
#include "host/services.h"
#include "levels/legend.h"
#include "levels/levelfile.h"
#include "levels/readlevel.h"
#include "levels/sharecode.h"
#include "levels/source.h"
#include "res/rom.h"
#include "wii/console.h"
#include "wii/gamecubegraphic.h"

#include <cstdio>
#include <string>
#include <vector>

namespace editor {

namespace {

using levelsource::kFirstPlayerLevel;
using namespace editorlayout;

// The verdict starts again this many frames after the last change (half a second at 60 frames
// a second, 0.6 s in PAL).
constexpr int kVerdictDelay = 30;

// The one editor of the process: main_editor's, which the game's exit asks to keep what is not
// saved.
Editor *running = nullptr;

void keepRunningUnsaved() {
    running->keepUnsaved();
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

} // namespace

void Editor::say(const std::string &message) {
    message_ = message;
    std::printf("Editor: %s\n", message.c_str());
}

// Opens what the command line named: nothing (a new level), a level number, a level code, or a
// file. What cannot be opened leaves a new level to edit, says why, and is never saved over: Save
// then makes a new level of the player's own.
void Editor::open(const std::string &what) {
    title_ = "a new level";
    if (what.empty())
        return;
    std::vector<uint8_t> bytes;
    std::string error;
    levels::LevelFile level;
    const bool number =
        what.find_first_not_of("0123456789") == std::string::npos && what.size() <= 7;
    const bool code = what.rfind(levels::kShareCodePrefix, 0) == 0;
    if (number) {
        const int nr = std::stoi(what);
        bytes = romBytes(levelsource::levelFileName(nr));
        // A built-in level opens as a copy, saved as a level of the player's own.
        title_ = nr < kFirstPlayerLevel ? "a copy of level " + what : "level " + what;
        if (nr >= kFirstPlayerLevel)
            path_ = hostServices().dataFolder() + "/" + levelsource::levelFileName(nr);
        if (bytes.empty()) {
            // A player's level not there yet is made by saving.
            error = "there is no level " + what;
        } else {
            levels::readLevel("level " + what, bytes, level, error);
        }
    } else if (code) {
        title_ = "a shared level";
        levels::levelOfCode(what, level, error);
    } else {
        path_ = what;
        title_ = what;
        text_ = levels::isSourceName(what);
        bool missing = false;
        if (!hostServices().readFile(what, 1 << 16, bytes, error, &missing) && missing) {
            // A file not there yet: a new level, which saving makes.
            say("A new level: saving makes " + base::printable(what));
            return;
        }
        if (error.empty())
            levels::readLevel(what, bytes, level, error);
        else
            error = base::printable(what) + ": " + error;
    }
    if (!error.empty()) {
        if (number && bytes.empty()) { // a level of the player's own not there yet
            say(error);
            return;
        }
        // A file the editor could not read stays as it is: saving makes a level of its own.
        const std::string kept = code ? "" : number ? "level " + what : what;
        say(error + ". A new level instead" +
            (kept.empty() ? "" : ": saving leaves " + base::printable(kept) + " as it is"));
        path_.clear();
        text_ = false;
        title_ = "a new level";
        return;
    }
    model_ = EditModel(level);
}

void Editor::save() {
    const levels::LevelFile &level = model_.level();
    std::vector<uint8_t> bytes;
    if (text_) {
        // Written over the source there, whose comments are the maker's.
        const std::string source = sourceOver(path_, level, "");
        bytes.assign(source.begin(), source.end());
    } else {
        bytes = levels::encodeLevel(level);
    }
    // A new level takes the first player's number that neither folder has a level for.
    int number = -1;
    if (path_.empty())
        number = levelsource::nextFreeLevel(
            [](const std::string &name) { return hostServices().folderHas(name); });
    std::string where, error;
    const bool data = number >= 0;
    if (!hostServices().saveLevel(bytes, data ? levelsource::levelFileName(number) : path_, data,
                                  where, error)) {
        say("Not saved: " + error);
        return;
    }
    model_.markSaved();
    path_ = where;
    if (number >= 0)
        title_ = "level " + std::to_string(number);
    std::string message = number >= 0 ? "Saved as level " + std::to_string(number) : "Saved";
    const std::vector<std::string> problems = model_.problems();
    if (!problems.empty())
        message += "; " + problems.front();
    say(message);
    std::printf("Editor: saved in %s\n", base::printable(where).c_str());
}

void Editor::copyCode() {
    const std::string code = levels::encodeShareCode(levels::encodeLevel(model_.level()));
    say(hostServices().setClipboard(code)
            ? "The level's code is copied"
            : "The level's code is in the box below: copy it from there");
    std::printf("Editor: code %s\n", code.c_str());
}

// A code pasted, or a link or a sentence with one in it (…#play=CODE, …#edit=CODE), with the
// checks and the fitting of a code opened from the command line.
void Editor::pasteCode() {
    std::string pasted;
    if (!hostServices().clipboard(pasted)) {
        say("Paste the code into the box below (Ctrl+V)");
        return;
    }
    levels::LevelFile level;
    std::string error;
    if (!levels::levelOfCode(pasted, level, error)) {
        say(error);
        return;
    }
    model_.replace(level);
    say("The code's level is pasted (Ctrl+Z takes it back)");
}

// A moment after each change the verdict starts again on the level as it is then.
void Editor::judgeWhenSettled() {
    const std::vector<uint8_t> file = levels::encodeLevel(model_.level());
    if (file == judged_) {
        changedAt_ = frame_;
        return;
    }
    if (frame_ - changedAt_ < kVerdictDelay && !judged_.empty())
        return;
    judged_ = file;
    verdict_.start(file, [this, file] {
        // A frame of the editor between two slices of the search, which stops when the level
        // changes or the player asks for a play-test.
        inVerdict_ = true;
        frame(false);
        inVerdict_ = false;
        const bool same = levels::encodeLevel(model_.level()) == file;
        if (!same)
            changedAt_ = frame_;
        return same && deferred_ == Editor::Deferred::kNone;
    });
    // A run that must repeat itself frame for frame waits for the verdict.
    if (hostServices().hasFeature(HostServices::Feature::Repeatable))
        verdict_.wait();
    // A play-test asked for while the search ran here; the verdict starts again afterwards.
    if (deferred_ != Editor::Deferred::kNone) {
        const bool watch = deferred_ == Editor::Deferred::kWatch;
        deferred_ = Editor::Deferred::kNone;
        judged_.clear();
        playTest(watch);
    }
}

// One frame of the editor: its input, the verdict when JUDGING (not while the verdict's own
// search runs it), the picture and the sound.
void Editor::frame(bool judging) {
    if (menu_)
        menuInput();
    else
        input();
    if (judging)
        judgeWhenSettled();
    // The page's Copy link reads the level's code: told again only when the level changed.
    std::vector<uint8_t> file = levels::encodeLevel(model_.level());
    if (file != coded_) {
        hostServices().editingLevel(levels::encodeShareCode(file));
        coded_ = std::move(file);
    }
    // The page's Erase button shows whether the piece is the empty one.
    const levels::LegendEntry *piece = levels::legendForCode(model_.chosen());
    hostServices().editingWith(paletteIndex_ == kBallEntry || !piece ? '\0' : piece->cell);
    draw();
    playAudio();
    flip_buffers();
    frame_++;
}

// Leaving with changes not saved keeps them beside the player's levels, as text: a recovery
// copy of their own for each run, or else their level code on the terminal.
void Editor::keepUnsaved() {
    verdict_.stop();
    if (!model_.modified())
        return;
    const std::string note = "Changes to " + title_ + " not saved when the editor closed.";
    const std::string source = text_ ? sourceOver(path_, model_.level(), note)
                                     : levels::formatLevelSource(model_.level(), note);
    std::printf("Editor: %s\n",
                editor::keepUnsaved(hostServices().dataFolder(), source, model_.level()).c_str());
}

// The changes a run before this one could not save, named at the start.
void Editor::tellUnsaved() {
    const std::string note = unsavedNote(unsavedCopies(hostServices().dataFolder()), path_);
    if (note.empty())
        return;
    std::printf("Editor: %s\n", note.c_str());
    // What the opening said comes first on the screen: the note is then on the terminal only,
    // where both fit.
    if (message_.empty())
        message_ = note;
}

void Editor::run() {
    board_ = new Board(); // kept to the end of the process, like the game's
    board_->setScreenOffset(kFieldX, kFieldY);
    open(hostServices().editWhat());
    tellUnsaved();
    running = this;
    game_setBeforeExit(keepRunningUnsaved);
    for (;;)
        frame(true);
}

} // namespace editor

int main_editor(int, char **) {
    game_setup();
    game_startSound(); // the console's order: the sound, then the board with the controllers
    Board::initialize();
    setFlipHook(editor::editorFlip);
    // Kept to the end of the process, whose exit stops its verdict.
    static editor::Editor editor;
    editor.run();
}
