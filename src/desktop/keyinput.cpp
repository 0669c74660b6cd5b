/*
 * Flattens the settings into two lists of bindings and matches event names against them, lower
 * case on both sides. A first press goes through press(), which queues a window action or latches
 * the pad bits of a game action. Each reading joins the latches to what the keys and buttons still
 * down hold, then empties them. Window actions wait in their own queue until they are taken.
 */
#include "keyinput.h"

#include "host/text.h"

#include <algorithm>

namespace {

using text::lower;

bool isWindowAction(Action a) {
    return actionInfo(a).pad == 0 && actionInfo(a).wpad == 0;
}

void add(std::vector<std::string> &set, const std::string &name) {
    if (std::find(set.begin(), set.end(), name) == set.end())
        set.push_back(name);
}

void remove(std::vector<std::string> &set, const std::string &name) {
    set.erase(std::remove(set.begin(), set.end(), name), set.end());
}

} // namespace

// Keys already down stay recorded, so a held key acts through its new binding from the next
// reading.
void KeyInput::bind(const Settings &s) {
    keys_.clear();
    buttons_.clear();
    for (int i = 0; i < actionCount; i++) {
        for (const std::string &k : s.keys[i]) {
            std::string name = lower(k);
            // "Alt+Return" becomes the name "return" with alt set; 4 is the length of "alt+".
            bool alt = name.rfind("alt+", 0) == 0;
            keys_.push_back({alt ? name.substr(4) : name, alt, (Action)i});
        }
        for (const std::string &b : s.buttons[i])
            buttons_.push_back({lower(b), false, (Action)i});
    }
}

void KeyInput::press(Action a) {
    if (isWindowAction(a)) {
        actions_.push_back(a);
        return;
    }
    latchedPad_ |= actionInfo(a).pad;
    latchedWpad_ |= actionInfo(a).wpad;
}

void KeyInput::keyDown(const std::string &key, bool alt) {
    std::string name = lower(key);
    // A chorded key is missing from keysDown_, so without the second search its repeats would fire
    // the action again.
    if (std::find(keysDown_.begin(), keysDown_.end(), name) != keysDown_.end() ||
        std::find(chorded_.begin(), chorded_.end(), name) != chorded_.end())
        return; // the keyboard's repeat
    // With Alt held, an Alt+ binding takes the key, and the key alone then does nothing:
    // Alt+Return toggles fullscreen without pressing A.
    bool chord = false;
    for (const Binding &b : keys_)
        if (alt && b.alt && b.name == name) {
            press(b.action);
            chord = true;
        }
    if (chord) {
        add(chorded_, name);
        return;
    }
    add(keysDown_, name);
    for (const Binding &b : keys_)
        if (!b.alt && b.name == name)
            press(b.action);
}

// Alt may have been let go first, so the name is cleared from both lists.
void KeyInput::keyUp(const std::string &key) {
    remove(keysDown_, lower(key));
    remove(chorded_, lower(key));
}

void KeyInput::buttonDown(const std::string &button) {
    std::string name = lower(button);
    if (std::find(buttonsDown_.begin(), buttonsDown_.end(), name) != buttonsDown_.end())
        return;
    add(buttonsDown_, name);
    for (const Binding &b : buttons_)
        if (b.name == name)
            press(b.action);
}

void KeyInput::buttonUp(const std::string &button) {
    remove(buttonsDown_, lower(button));
}

// Latches and queued actions stay: a press made just before still reaches the next reading.
void KeyInput::releaseAll() {
    keysDown_.clear();
    buttonsDown_.clear();
    chorded_.clear();
}

void KeyInput::held(uint16_t &pad, uint32_t &wpad) const {
    pad = 0;
    wpad = 0;
    auto hold = [&](const Binding &b) {
        pad |= actionInfo(b.action).pad;
        wpad |= actionInfo(b.action).wpad;
    };
    // Alt+ bindings are skipped, so a chord bound to a pad button gives it for one reading only,
    // through the latch.
    for (const Binding &b : keys_)
        if (!b.alt && std::find(keysDown_.begin(), keysDown_.end(), b.name) != keysDown_.end())
            hold(b);
    for (const Binding &b : buttons_)
        if (std::find(buttonsDown_.begin(), buttonsDown_.end(), b.name) != buttonsDown_.end())
            hold(b);
}

void KeyInput::read(uint16_t &pad, uint32_t &wpad) {
    // held() overwrites both outputs, so it has to run before the latches are merged.
    held(pad, wpad);
    pad |= latchedPad_;
    wpad |= latchedWpad_;
    latchedPad_ = 0;
    latchedWpad_ = 0;
}

std::vector<Action> KeyInput::takeWindowActions() {
    std::vector<Action> out;
    out.swap(actions_);
    return out;
}
