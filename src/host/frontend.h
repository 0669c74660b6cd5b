// A front end: what differs between the desktop window, the browser page and the headless run.
// The run (run.cpp) asks it for the picture's output, the sound device and the buttons.
#pragma once

#include "endsignals.h" // endSignalled: a front end waiting for events stops waiting
#include "kit/port.h"
#include "options.h"
#include "services.h" // JudgedElsewhere, and the door the front ends reach the game's side by

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Opens the output for pictures of the given size; false with a message when impossible.
    virtual bool open(const HostOptions &opts, int width, int height, int fps,
                      std::string &error) = 0;
    // Shows a finished picture.
    virtual void present(const KitPicture &picture) = 0;
    // Waits for the next frame's time. WORK, when given, is done now and then while waiting:
    // the game's mixer, so that the sound device and not the frame clock paces the sound, at
    // any frame rate.
    virtual void waitVsync(void (*work)(void)) = 0;
    // Starts a sound device that plays stereo 16-bit sample frames at RATE, taking them from
    // PULL on its own thread. False when there is none: the kit then plays the DMA on the
    // frame clock; ERROR says why, or is empty when silence is intended.
    virtual bool openAudio(int rate, void (*pull)(int16_t *frames, int count),
                           std::string &error) = 0;
    virtual void closeAudio() = 0;
    // Live controller state of port 0, sampled once per frame; the mouse's buttons are in WPAD
    // (kPointerLeft, kPointerRight).
    virtual void poll(uint16_t &pad, uint32_t &wpad) = 0;
    // The mouse over the picture, in the picture's pixels; -1 when it is not over it.
    virtual void pointer(int &x, int &y) { x = y = -1; }
    // What was typed since the last call: characters, and Ctrl+letter as its control code.
    virtual std::string takeTyped() { return ""; }
    // The system's clipboard: Done with it; Shown where the front end shows the text for the
    // player to copy, or asks the player to paste it (the browser's box without the clipboard's
    // permission), the paste coming later as a typed Ctrl+V; None where there is no clipboard.
    enum class Clip { Done, Shown, None };
    virtual Clip setClipboard(const std::string &text) {
        (void)text;
        return Clip::None;
    }
    virtual Clip clipboard(std::string &text) {
        (void)text;
        return Clip::None;
    }
    virtual void rumble(bool on) = 0;
    // The player asked to leave (closed the window).
    virtual bool quitRequested() const { return false; }
    virtual void close() = 0;

    // The level the game shows in the frame being built, -1 when none is in play (the title and
    // its menus); called for every frame before its picture is presented.
    virtual void showingLevel(int level) { (void)level; }

    // Whether the front end draws the ball's badge beside the picture, and the badge to draw
    // (HostServices::showingBadge); a run without a window has none.
    virtual bool wantsBadge() const { return false; }
    virtual void showingBadge(const uint32_t *argb, int width, int height, int x, int y,
                              int shownWidth, int shownHeight) {
        (void)argb, (void)width, (void)height, (void)x, (void)y, (void)shownWidth,
            (void)shownHeight;
    }

    // The player's volumes of the music and of the effects, in per cent of the game's mix. A
    // headless run keeps the game's own.
    virtual void soundVolumes(int &music, int &effects) const { music = effects = 100; }

    // Whether the picture of frame FRAME is composed. A window shows every frame.
    virtual bool composesFrame(long frame) const {
        (void)frame;
        return true;
    }
    // Whether anything hears the sound the frame clock plays when no sound device does. A
    // window's run without a device keeps playing it, as it always has.
    virtual bool soundHeard() const { return true; }
    // Whether the program may start threads (a page built without them may not).
    virtual bool threadsAvailable() const { return true; }
    // A judge of levels beside a program without threads (HostServices::judgeElsewhere): none here.
    virtual bool judgeElsewhere(int nr, const std::vector<uint8_t> &file) {
        (void)nr;
        (void)file;
        return false;
    }
    virtual void stopJudgingElsewhere() {}
    virtual bool judgedElsewhere(JudgedElsewhere &news) {
        (void)news;
        return false;
    }
    // Whether the end of the input script ends the run.
    virtual bool scriptEndsRun() const { return false; }

    // The memory card's folder is DIR: a front end that keeps it elsewhere loads it now, before
    // the game looks, and stores it after every write (cardStored).
    virtual void useCardFolder(const std::string &dir) { (void)dir; }
    virtual void cardStored() {}

    // The run has ended with STATUS, its window closed and its files written: a front end whose
    // display outlives the program (a browser's page) tells it here, and need not return.
    virtual void ended(int status) { (void)status; }
};

// Makes the front end of a run with a window: the desktop's or the browser's.
using FrontEndMaker = std::unique_ptr<FrontEnd> (*)();
