// The soak's player: random but plausible buttons for port 0, one word for every displayed
// frame, drawn from a seed. In play it holds a direction (left, right, none, now and then
// both) for a random span and now and then presses START; in the in-game menu it moves with
// up and down and chooses with A, or goes back to play with START; in the memory card's slot
// lists it picks a slot or goes back. It takes "Select Player" now and then and chooses
// "1 Player" on the title again, sometimes by way of the credits. It never chooses the title's
// "Exit", which would end the process.
#pragma once

#include "rng.h"

#include "game/board.h"
#include "host/inputscript.h"

#include <cstdint>
#include <deque>

namespace soak {

class Player {
  public:
    explicit Player(const Board &board) : board_(board) {}

    // A new game: the title first, as at power-on.
    void start(uint64_t seed);
    // The buttons of the next displayed frame. Reads the board to see whether play, the
    // in-game menu or a slot list is up; the title it knows by having gone there.
    unsigned next();
    // Every word handed out since start, as an input script's lines.
    const InputRecorder &record() const { return record_; }

  private:
    void plan();
    void planTitle();
    void planPlay();
    void planMainMenu();
    void planSlotList(const Menu &list);
    // Moves the highlight of MENU one item towards TARGET, or chooses it with A when there.
    // True when A was pressed.
    bool steerTo(const Menu &menu, int target);
    void hold(unsigned buttons, int frames);
    // BUTTONS for one frame, then a few frames of nothing, so that the next press is new.
    void press(unsigned buttons);

    const Board &board_;
    Rng rng_;
    std::deque<unsigned> queued_;
    InputRecorder record_;
    bool inTitle_ = false;
    int target_ = -1; // the item being steered to in the open menu or list
};

} // namespace soak
