// The buttons of port 0 for each frame of a host run: the front end's, carried over a frame the
// game did not read, the input script's (or a test's source), the mouse and what was typed for
// the level editor, the closing of the window, and the input record that keeps them all.
#pragma once

#include "frontend.h"
#include "inputscript.h"

#include <cstdint>
#include <functional>
#include <string>

class RunInput {
  public:
    // The input script the run plays (--input); false with the reason in ERROR.
    bool loadScript(const std::string &path, std::string &error);
    // Plays no script and forgets the frame's state, for a test's new run.
    void restart();

    // The front end's buttons of this reading (LIVE is the open front end, or null), with those
    // of a frame the game did not read.
    void poll(FrontEnd *live, uint16_t &pad, uint32_t &wpad);
    // Whether the player closed the window (in WPAD, by the front end, or by a signal to end):
    // from then on the home button.
    bool closing(FrontEnd *live, uint32_t wpad);
    // The buttons the game reads in frame FRAME, the record's too: the script's (or the test's
    // source) added to PAD and WPAD as poll left them, and the mouse and the typing.
    void sample(FrontEnd *live, long frame, uint16_t &pad, uint32_t &wpad);
    // Whether the script asks to watch a route on frame FRAME.
    bool scriptAsksWatch(long frame) const;

    // The end of a frame: READ says whether the game read its buttons (else the front end's go
    // with the next reading), COUNTED whether it is one of the run's frames (not a watched
    // route's), RECORD whether it goes into the input record, with EXTRA (the asking to
    // watch) added to its buttons.
    void frameEnds(bool read, bool counted, bool record, uint32_t extra);
    // Whether the run must leave now that a frame was shown (the window was closed, and the
    // game read no controller in that frame or in the one before).
    bool leaveNow(bool gameRead);
    bool scripted() const { return scripted_; }
    long scriptFrames() const { return script_.totalFrames(); }

    // The input record (--record) as its file holds it, HEADER first. The buttons of a frame
    // that was read but never shown (it left the program) belong to it too, so that its replay
    // leaves the same way; so does a frame whose route was being watched when the window was
    // closed (WATCHASKED: the player asked in a frame not yet recorded).
    std::string recordText(const std::string &header, bool watchAsked);

    // The editor's mouse (-1 outside the picture) and buttons, and what was typed.
    int pointerX() const { return pointerX_; }
    int pointerY() const { return pointerY_; }
    uint32_t pointerButtons() const { return pointerButtons_; }
    std::string takeTyped();

    // A test's buttons and its source of buttons (host/testing.h).
    void setTestButtons(uint16_t pad, uint32_t wpad);
    void setButtonSource(std::function<unsigned()> source) { buttonSource_ = std::move(source); }

  private:
    bool scripted_ = false;
    InputScript script_;
    InputRecorder recorder_;
    std::function<unsigned()> buttonSource_; // HOST_SetButtonSource
    // Buttons of the frame being built, as the input record keeps them.
    bool sampled_ = false;
    uint16_t recordedPad_ = 0;
    uint32_t recordedWpad_ = 0;
    // The window's buttons of the frame being built, and those of a frame the game did not read,
    // which its next reading gets too: a key tapped between two of the game's readings (the
    // window keeps such a tap for one reading) is then seen once, at most a frame late, instead
    // of going with a frame nobody read.
    uint16_t livePad_ = 0, carriedPad_ = 0;
    uint32_t liveWpad_ = 0, carriedWpad_ = 0;
    // The mouse over the picture in the frame being built (-1 outside), its buttons, and what
    // was typed for it (the level editor's).
    int pointerX_ = -1, pointerY_ = -1;
    uint32_t pointerButtons_ = 0;
    std::string typed_;
    bool windowClosed_ = false; // the player closed the window (or the script says so)
    int framesSinceClose_ = 0;  // frames shown since the window was closed
};
