/*
 * Builds the buttons, pointer and text of one frame and keeps the same values for the input
 * record. The order is poll, sample, frameEnds, then leaveNow: poll stores the live buttons that
 * frameEnds may carry into the next poll, and sample stores what frameEnds records. While a route
 * is watched, poll runs without sample.
 */
#include "runinput.h"

#include "endsignals.h"

#include <utility>

bool RunInput::loadScript(const std::string &path, std::string &error) {
    if (!script_.load(path, error))
        return false;
    scripted_ = true;
    return true;
}

void RunInput::restart() {
    scripted_ = false;
    sampled_ = false;
    livePad_ = carriedPad_ = 0;
    liveWpad_ = carriedWpad_ = 0;
    windowClosed_ = false;
    framesSinceClose_ = 0;
}

void RunInput::poll(FrontEnd *live, uint16_t &pad, uint32_t &wpad) {
    pad = 0;
    wpad = 0;
    if (live)
        live->poll(pad, wpad);
    // Stored before the carried buttons are merged in, so a tap is carried over one unread frame
    // and not again.
    livePad_ = pad;
    liveWpad_ = wpad;
    pad |= std::exchange(carriedPad_, (uint16_t)0);
    wpad |= std::exchange(carriedWpad_, 0u);
}

bool RunInput::closing(FrontEnd *live, uint32_t wpad) {
    // Sticky: once set, only restart clears it.
    if ((wpad & kWindowClosed) || (live && live->quitRequested()) || endSignalled())
        windowClosed_ = true;
    return windowClosed_;
}

void RunInput::sample(FrontEnd *live, long frame, uint16_t &pad, uint32_t &wpad) {
    sampled_ = true;
    if (buttonSource_) {
        pad = (uint16_t)buttonSource_();
        wpad = 0;
    } else if (scripted_) {
        uint16_t spad;
        uint32_t swpad;
        script_.buttonsAt(frame, spad, swpad);
        pad |= spad;
        wpad |= swpad;
    }
    // The mouse and the keyboard's text, for the level editor: the window's, or the script's.
    pointerX_ = pointerY_ = -1;
    typed_.clear();
    if (live) {
        live->pointer(pointerX_, pointerY_);
        typed_ = live->takeTyped();
    }
    if (scripted_ && !buttonSource_) {
        int x, y;
        script_.pointerAt(frame, x, y);
        if (x >= 0) {
            pointerX_ = x;
            pointerY_ = y;
        }
        typed_ += script_.typedAt(frame);
    }
    // Taken before the mask below strips these bits from wpad; a click outside the picture counts
    // as none.
    pointerButtons_ = pointerX_ >= 0 ? wpad & kPointerButtons : 0;
    // Closing the window (or a signal to end) is the home button from then on; the record keeps
    // the closing. Asking to watch is no button: HostServices::watchAsked reads it from the
    // script.
    closing(live, wpad);
    wpad = (wpad & ~(kWindowClosed | kWatchAsked | kPointerButtons)) |
           (windowClosed_ ? WPAD_BUTTON_HOME : 0);
    recordedPad_ = pad;
    // The record gets back the pointer and closing bits that the game's wpad has just lost.
    recordedWpad_ = wpad | pointerButtons_ | (windowClosed_ ? kWindowClosed : 0);
}

bool RunInput::scriptAsksWatch(long frame) const {
    if (!scripted_ || buttonSource_)
        return false;
    uint16_t pad;
    uint32_t wpad;
    script_.buttonsAt(frame, pad, wpad);
    return (wpad & kWatchAsked) != 0;
}

void RunInput::frameEnds(bool read, bool counted, bool record, uint32_t extra) {
    if (!read && counted) {
        carriedPad_ = livePad_;
        carriedWpad_ = liveWpad_;
    }
    // Cleared so that a frame without a poll cannot carry old buttons on.
    livePad_ = 0;
    liveWpad_ = 0;
    if (counted && record)
        recorder_.add(recordedPad_, recordedWpad_ | extra, pointerX_, pointerY_, typed_);
    sampled_ = false;
}

bool RunInput::leaveNow(bool gameRead) {
    // After closing, an unread frame leaves at once. A read one counts 1 and stays, giving the
    // game its chance to see the home button; the next leaves.
    return windowClosed_ && (!gameRead || ++framesSinceClose_ > 1);
}

std::string RunInput::recordText(const std::string &header, bool watchAsked) {
    // sampled_ is still set here only when frameEnds has not yet run for that frame.
    if (sampled_ || watchAsked)
        recorder_.add(recordedPad_,
                      recordedWpad_ | (watchAsked ? kWatchAsked : 0) |
                          (windowClosed_ ? kWindowClosed : 0),
                      pointerX_, pointerY_, typed_);
    return recorder_.text(header);
}

std::string RunInput::takeTyped() {
    std::string typed;
    typed.swap(typed_);
    return typed;
}

void RunInput::setTestButtons(uint16_t pad, uint32_t wpad) {
    sampled_ = true;
    recordedPad_ = pad;
    recordedWpad_ = wpad;
}
