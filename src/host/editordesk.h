// What a host run keeps for the level editor beside the input (the mouse and the typing are the
// frame's, in RunInput): the clipboard, and what the editor shows for a page to read.
#pragma once

#include "frontend.h"

#include <string>

class EditorDesk {
  public:
    // The clipboard: the open front end's (LIVE), or the run's own where there is none or it
    // has no clipboard. False where the front end shows the text or asks for it instead.
    bool setClipboard(FrontEnd *live, const std::string &text) {
        clipboard_ = text;
        return !live || live->setClipboard(text) != FrontEnd::Clip::Shown;
    }
    bool clipboard(FrontEnd *live, std::string &text) const {
        if (live) {
            const FrontEnd::Clip got = live->clipboard(text);
            if (got != FrontEnd::Clip::None)
                return got == FrontEnd::Clip::Done;
        }
        text = clipboard_;
        return true;
    }

    // The code of the level the editor shows, and the piece it draws with.
    void editingLevel(const std::string &code) { editedLevel_ = code; }
    const std::string &editedLevel() const { return editedLevel_; }
    void editingWith(char letter) { editingPiece_ = letter; }
    char editingPiece() const { return editingPiece_; }

  private:
    std::string clipboard_; // a run without a window's clipboard keeps its own
    std::string editedLevel_;
    char editingPiece_ = 0;
};
