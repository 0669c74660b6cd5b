// Watching a level's route (the help card's key, or WATCH in an input script): the game's check
// for which levels have one, the player's asking (kept in the input record on the frame the game
// saw it), and the route played as the buttons of port 0 while the game shows it.
#pragma once

#include "inputscript.h"

#include <cstdint>
#include <string>
#include <utility>

class RoutePlayer {
  public:
    void setRouteCheck(bool (*hasRoute)(int level)) { hasRoute_ = hasRoute; }
    bool hasRoute(int level) const { return hasRoute_ && hasRoute_(level); }
    // The player asked (the front end's key).
    void ask() { asked_ = true; }
    // Whether the player asked since the last call, or SCRIPTASKS (the script asks on the frame
    // about to be built, which may be one the game reads no controller in: a level's banner).
    bool takeAsked(bool scriptAsks);
    // Whether the frame's record must say the player asked, once: then no longer.
    bool takeRecorded() { return std::exchange(recorded_, false); }
    bool recorded() const { return recorded_; }

    // Plays ROUTE from its frame FIRST on; false, with a line printed, when it cannot be read.
    bool begin(const std::string &route, long first);
    bool watching() const { return watching_; }
    void end() { watching_ = false; }
    // The route's buttons for the frame being built instead of the player's: START stops it,
    // CLOSED (the window was closed) still leaves.
    void play(uint16_t &pad, uint32_t &wpad, bool closed);
    // A frame of the route was shown: the next, or the end after its last or when stopped.
    void frameShown();
    // The START that stopped a route opens no menu when the game goes on: it presses nothing
    // until it is let go.
    void holdBackStart(uint16_t &pad);
    // Forgets the asking and the route, for a test's new run.
    void restart() { asked_ = recorded_ = watching_ = startStillHeld_ = false; }

  private:
    bool (*hasRoute_)(int) = nullptr;
    bool asked_ = false;
    bool recorded_ = false;
    bool watching_ = false;
    bool stopped_ = false;        // the player pressed START while it played
    bool startStillHeld_ = false; // ... and START presses nothing until it is let go
    InputScript route_;
    long frame_ = 0; // the route's frame whose buttons the frame being built holds
};
