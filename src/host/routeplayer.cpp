/*
 * Puts a parsed route's buttons in place of the player's, one frame at a time. play reads the
 * buttons of the current frame and frameShown moves past it, so play repeats a frame until it is
 * shown.
 */
#include "routeplayer.h"

#include "inputscript.h"
#include "kit/ogc.h"

#include <cstdio>

bool RoutePlayer::takeAsked(bool scriptAsks) {
    const bool asked = std::exchange(asked_, false) || scriptAsks;
    if (asked)
        recorded_ = true;
    return asked;
}

bool RoutePlayer::begin(const std::string &route, long first) {
    std::string error;
    if (!route_.parse(route, error)) {
        std::printf("Cannot play the route: %s\n", error.c_str());
        return false;
    }
    frame_ = first;
    stopped_ = false;
    watching_ = first <= route_.totalFrames();
    return true;
}

void RoutePlayer::play(uint16_t &pad, uint32_t &wpad, bool closed) {
    if (pad & PAD_BUTTON_START)
        stopped_ = true;
    route_.buttonsAt(frame_, pad, wpad);
    wpad = (wpad & ~(kWindowClosed | kWatchAsked)) | (closed ? WPAD_BUTTON_HOME : 0);
}

void RoutePlayer::frameShown() {
    // Begun at frame 1, a route of 3 frames plays 1, 2 and 3; the third call makes 4 and ends it.
    if (++frame_ > route_.totalFrames() || stopped_) {
        watching_ = false;
        startStillHeld_ = stopped_;
    }
}

void RoutePlayer::holdBackStart(uint16_t &pad) {
    if (startStillHeld_ && !(pad & PAD_BUTTON_START))
        startStillHeld_ = false;
    pad &= startStillHeld_ ? (uint16_t)~PAD_BUTTON_START : (uint16_t)0xFFFF;
}
