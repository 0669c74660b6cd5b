#include "player.h"

#include "game/menu.h"
#include "wii/gamecubepad.h"

#include <cstring>

namespace soak {

namespace {

// The in-game menu's commands by name, and how often the player goes for each; no name is
// START, back to play.
struct MenuChoice {
    const char *item;
    int weight;
};
// clang-format off
const MenuChoice menuChoices[] = {
    {"Continue",      24},
    {"Restart Level", 10},
    {"Restart Game",   4},
    {"Switch Music",   8},
    {"Select Player",  5},
    {"Load Game",     16},
    {"Save Game",     15},
    {nullptr,         18},
};

// What is held in play, and how often.
const unsigned playHolds[] = {0, BUTTON_LEFT, BUTTON_RIGHT, BUTTON_LEFT | BUTTON_RIGHT, BUTTON_UP,
                              BUTTON_DOWN};
const int playWeights[]    = {30, 30, 30, 5, 3, 2};
// clang-format on

int itemIndex(const Menu &menu, const char *name) {
    for (int i = 0; i < menu.getCount(); i++)
        if (std::strcmp(menu.getItem(i), name) == 0)
            return i;
    return -1;
}

} // namespace

void Player::start(uint64_t seed) {
    rng_ = Rng(seed);
    queued_.clear();
    record_ = InputRecorder();
    inTitle_ = true;
    target_ = -1;
}

unsigned Player::next() {
    if (queued_.empty())
        plan();
    unsigned buttons = queued_.front();
    queued_.pop_front();
    record_.add((uint16_t)buttons, 0);
    return buttons;
}

void Player::hold(unsigned buttons, int frames) {
    queued_.insert(queued_.end(), (size_t)frames, buttons);
}

void Player::press(unsigned buttons) {
    hold(buttons, 1);
    hold(0, rng_.between(1, 3));
}

void Player::plan() {
    if (inTitle_)
        planTitle();
    else if (!board_.pause)
        planPlay();
    else if (board_.showMenu == shownmenu::kLoad && board_.loadMenu)
        planSlotList(*board_.loadMenu);
    else if (board_.showMenu == shownmenu::kSave && board_.saveMenu)
        planSlotList(*board_.saveMenu);
    else if (board_.mainmenu)
        planMainMenu();
    else
        hold(0, 1);
}

// The title's menu is new each time, highlighting "1 Player"; below it are "Credits" and
// "Exit". The player goes down one item at most, so it never gets to "Exit".
void Player::planTitle() {
    hold(0, rng_.between(1, 8));
    if (rng_.chance(25)) {
        press(BUTTON_DOWN);
        press(BUTTON_A); // the credits
        hold(0, rng_.between(5, 90));
        const unsigned back[] = {BUTTON_A, BUTTON_Y, BUTTON_START};
        press(back[rng_.below(3)]);
        press(BUTTON_UP);
    }
    press(BUTTON_A); // "1 Player"
    inTitle_ = false;
}

void Player::planPlay() {
    target_ = -1;
    if (rng_.chance(3)) {
        unsigned with = rng_.chance(30) ? playHolds[rng_.below(3)] : 0;
        press(BUTTON_START | with);
        return;
    }
    int span;
    int kind = rng_.below(100);
    if (kind < 50)
        span = rng_.between(1, 10);
    else if (kind < 85)
        span = rng_.between(10, 60);
    else
        span = rng_.between(60, 300);
    hold(playHolds[rng_.pick(playWeights, (int)(sizeof playWeights / sizeof *playWeights))], span);
}

bool Player::steerTo(const Menu &menu, int target) {
    int at = menu.getSelected();
    if (at == target) {
        press(BUTTON_A);
        return true;
    }
    bool down = at < target;
    if (rng_.chance(10)) // a slip the wrong way now and then
        down = !down;
    press(down ? BUTTON_DOWN : BUTTON_UP);
    return false;
}

void Player::planMainMenu() {
    const Menu &menu = *board_.mainmenu;
    if (target_ < 0) {
        int weights[sizeof menuChoices / sizeof *menuChoices];
        const int n = (int)(sizeof menuChoices / sizeof *menuChoices);
        for (int i = 0; i < n; i++)
            weights[i] = !menuChoices[i].item || itemIndex(menu, menuChoices[i].item) >= 0
                             ? menuChoices[i].weight
                             : 0;
        const MenuChoice &c = menuChoices[rng_.pick(weights, n)];
        if (!c.item) {
            press(BUTTON_START);
            return;
        }
        target_ = itemIndex(menu, c.item);
    }
    const int chosen = target_;
    if (!steerTo(menu, chosen))
        return;
    target_ = -1;
    if (chosen == itemIndex(menu, "Select Player"))
        inTitle_ = true; // the title's own loop reads the frames that follow
}

void Player::planSlotList(const Menu &list) {
    if (target_ < 0) {
        if (rng_.chance(25)) {
            press(BUTTON_START);
            return;
        }
        target_ = rng_.below(list.getCount());
    }
    if (steerTo(list, target_))
        target_ = -1;
}

} // namespace soak
