/*
 * Turns the settings file into Settings and back, around one table of actions: a row's place is
 * the index into the keys and buttons of Settings, and its name makes the key. and pad. lines.
 * Reading goes from load through parse, which checks and stores the values and keeps the raw
 * lines. Writing goes from save through text, which lays changed values over the kept lines or
 * builds a whole file when none was read, so load must come before save. The controls table and
 * the help card walk the same rows.
 */
#include "settings.h"

#include "host/hostfile.h"
#include "host/text.h"
#include "kit/ogc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using text::lower;
using text::trim;

// Each row: its action (Toggle for a flag setting's), its name, its label, the console's buttons
// it holds, its default keys and game controller buttons; a Toggle then names its setting and
// the words printed before " on" or " off".
// clang-format off
constexpr ActionInfo actionTable[] = {
    {Action::Left,       "left",        "left",                       PAD_BUTTON_LEFT,  0, "Left",  "dpleft"},
    {Action::Right,      "right",       "right",                      PAD_BUTTON_RIGHT, 0, "Right", "dpright"},
    {Action::Up,         "up",          "up (menus)",                 PAD_BUTTON_UP,    0, "Up",    "dpup"},
    {Action::Down,       "down",        "down (menus)",               PAD_BUTTON_DOWN,  0, "Down",  "dpdown"},
    {Action::A,          "a",           "A (start, choose)",          PAD_BUTTON_A,     0, "Return, Keypad Enter, Space", "a"},
    {Action::Y,          "y",           "Y (leave the credits)",      PAD_BUTTON_Y,     0, "Backspace", "b"},
    {Action::Start,      "start",       "START (menu, cancel)",       PAD_BUTTON_START, 0, "Escape", "start"},
    {Action::Home,       "home",        "quit (home button)",         0, WPAD_BUTTON_HOME, "", ""},
    {Action::Loader,     "loader",      "quit (leave to the loader)", PAD_TRIGGER_Z,    0, "", ""},
    {Action::Fullscreen, "fullscreen",  "fullscreen on and off",      0, 0, "F11, Alt+Return", ""},
    {Action::Scaling,    "scaling",     "scaling: sharp, integer, smooth", 0, 0, "F10", ""},
    {Action::Screenshot, "screenshot",  "screenshot",                 0, 0, "F12", ""},
    {Action::VolumeDown, "volume-down", "volume down",                0, 0, "F8", ""},
    {Action::VolumeUp,   "volume-up",   "volume up",                  0, 0, "F9", ""},
    {Action::Mute,       "mute",        "mute on and off",            0, 0, "F7", ""},
    {Action::Speed,      "speed",       "speed: 100%, 75%, 50%",      0, 0, "F5", ""},
    {Action::Toggle,     "colour-marks", "colour marks on and off",   0, 0, "F6", "", "colour-marks", "Colour marks"},
    {Action::Help,       "help",        "this card of the controls",  0, 0, "F1", ""},
    {Action::Watch,      "watch",       "watch how (on the card)",    0, 0, "F2", ""},
};

// clang-format on

// A named action is its place in the table; a Toggle names a flag setting.
constexpr bool actionsInPlace() {
    // Run by the compiler through the static_assert below. Speed is 15, the colour-marks toggle
    // sits at 16 and Help, written as Speed + 2, is 17; a row put in before a named one without
    // the enum to match stops the build.
    int at = 0;
    for (const ActionInfo &a : actionTable) {
        if (a.action == Action::Toggle) {
            // The order of the tests counts: a null name is caught before settingIndex gets it,
            // and kSettingCount before it could index kSettingTable.
            if (!a.toggles || !a.says || settingIndex(a.toggles) == kSettingCount ||
                kSettingTable[settingIndex(a.toggles)].kind != SettingKind::Flag)
                return false;
        } else if ((int)a.action != at || a.toggles) {
            return false;
        }
        at++;
    }
    return true;
}
static_assert(actionsInPlace(), "an action out of its place, or a toggle of no flag setting");

// A must be a row of the table itself, not a copy, or the pointer difference means nothing; so
// loops over the table take their rows by reference.
int place(const ActionInfo &a) {
    return (int)(&a - actionTable);
}

// clang-format off
// The game controller buttons as the window system names them, and how the controls table
// shows them.
const struct { const char *name; const char *shown; } controllerButtons[] = {
    {"a", "south (A / cross)"}, {"b", "east (B / circle)"}, {"x", "west (X / square)"},
    {"y", "north (Y / triangle)"}, {"back", "back"}, {"guide", "guide"}, {"start", "start"},
    {"leftstick", "left stick press"}, {"rightstick", "right stick press"},
    {"leftshoulder", "left shoulder"}, {"rightshoulder", "right shoulder"},
    {"dpup", "d-pad up"}, {"dpdown", "d-pad down"}, {"dpleft", "d-pad left"},
    {"dpright", "d-pad right"}, {"misc1", "misc"}, {"paddle1", "paddle 1"},
    {"paddle2", "paddle 2"}, {"paddle3", "paddle 3"}, {"paddle4", "paddle 4"},
    {"touchpad", "touchpad"},
};
// clang-format on

std::vector<std::string> splitList(const std::string &v) {
    // An empty value and the word none, in any case, both give an empty list, which leaves an
    // action unbound. Empty items drop out: "Left,, Space" gives Left and Space.
    std::vector<std::string> out;
    if (lower(trim(v)) == "none")
        return out;
    std::stringstream in(v);
    std::string item;
    while (std::getline(in, item, ','))
        if (!trim(item).empty())
            out.push_back(trim(item));
    return out;
}

std::string joinList(const std::vector<std::string> &v) {
    if (v.empty())
        return "none";
    std::string s;
    for (const std::string &item : v)
        s += (s.empty() ? "" : ", ") + item;
    return s;
}

// "Alt+Return" binds Return held with Alt.
bool keyBindingOk(const std::string &key, const KeyNameCheck &isKey) {
    // rfind at position 0 asks only whether the text starts with alt+. "Alt+Return" has Return
    // checked; a bare "Alt+" leaves nothing and is refused.
    std::string k = key;
    if (lower(k).rfind("alt+", 0) == 0)
        k = k.substr(4);
    return !k.empty() && isKey(k);
}

} // namespace

const int actionCount = (int)(sizeof actionTable / sizeof actionTable[0]);

const ActionInfo &actionInfo(Action a) {
    return actionTable[(int)a];
}

// The result is the row's place, not its action field, so colour-marks gives Action(16), a value
// without a name, and not Toggle. A stays untouched when nothing matches.
bool actionNamed(const std::string &name, Action &a) {
    for (const ActionInfo &row : actionTable)
        if (name == row.name) {
            a = (Action)place(row);
            return true;
        }
    return false;
}

const char *scalingName(Scaling s) {
    return kScalingNames[(int)s];
}

// Case does not count here, and parse stores the name as the player spelt it, so a later lookup of
// a stored name has to lower it too.
bool isControllerButtonName(const std::string &name) {
    for (const auto &b : controllerButtons)
        if (lower(name) == b.name)
            return true;
    return false;
}

Settings::Settings() : keys((size_t)actionCount), buttons((size_t)actionCount) {
    for (const ActionInfo &a : actionTable) {
        keys[place(a)] = splitList(a.keys);
        buttons[place(a)] = splitList(a.buttons);
    }
}

// text counts on key.left and pad.left coming first in their groups, since it prints each group's
// heading in front of them.
std::vector<std::string> settingNames() {
    std::vector<std::string> names;
    for (const SettingInfo &v : kSettingTable)
        names.push_back(v.name);
    for (const ActionInfo &a : actionTable)
        names.push_back(std::string("key.") + a.name);
    for (const ActionInfo &a : actionTable)
        names.push_back(std::string("pad.") + a.name);
    return names;
}

std::string settingValue(const Settings &s, const std::string &name) {
    if (const SettingInfo *v = findSetting(name))
        return settingText(*v, s);
    for (const ActionInfo &a : actionTable) {
        if (name == std::string("key.") + a.name)
            return joinList(s.keys[place(a)]);
        if (name == std::string("pad.") + a.name)
            return joinList(s.buttons[place(a)]);
    }
    return "";
}

void SettingsFile::load(const std::string &path, const KeyNameCheck &isKey, Settings &s,
                        std::vector<std::string> &problems) {
    lines_.clear();
    existed_ = false;
    unreadable_ = false;
    struct stat st;
    // Only ENOENT counts as a first run. Another failure of stat goes on to the read, so that a
    // file which is there but out of reach is reported and not replaced.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return; // a first run: the defaults, and create writes them
    std::string text, why;
    // A settings file of more than a megabyte is not one.
    if (!hostfile::readRegular(path, 1u << 20, text, why)) {
        unreadable_ = true; // and so never written over
        problems.push_back("cannot read the settings file '" + hostfile::printable(path) +
                           "': " + why + "; the defaults are used");
        return;
    }
    parse(text, path, isKey, s, problems);
}

void SettingsFile::parse(const std::string &text, const std::string &name,
                         const KeyNameCheck &isKey, Settings &s,
                         std::vector<std::string> &problems) {
    existed_ = true;
    lines_.clear();
    std::stringstream in(text);
    std::string raw;
    int nr = 0;
    while (std::getline(in, raw)) {
        // Kept untrimmed and before any check, so that comments, blank lines and lines with errors
        // are still there when text writes the file again.
        lines_.push_back(raw);
        nr++;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        auto problem = [&](const std::string &what) {
            problems.push_back(hostfile::printable(name) + ":" + std::to_string(nr) + ": " + what +
                               ", skipped");
        };
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("expected NAME = VALUE, not '" + hostfile::printableStart(line) + "'");
            continue;
        }
        std::string key = lower(trim(line.substr(0, eq)));
        std::string v = trim(line.substr(eq + 1));
        auto bad = [&](const char *expected) {
            problem("bad value '" + hostfile::printableStart(v) + "' for " + key + ": expected " +
                    expected);
        };
        if (const SettingInfo *info = findSetting(key)) {
            if (!readSetting(*info, v, s))
                bad(info->expected);
        } else {
            bool isKeys = key.rfind("key.", 0) == 0, isPad = key.rfind("pad.", 0) == 0;
            const ActionInfo *action = nullptr;
            // The prefix test has to come before substr(4), which throws on a name shorter than
            // four characters. "key.up" leaves up to compare.
            for (const ActionInfo &a : actionTable)
                if ((isKeys || isPad) && key.substr(4) == a.name)
                    action = &a;
            if (!action) {
                problem("unknown setting '" + hostfile::printableStart(key) + "'");
                continue;
            }
            // The whole list is checked before it is stored, so one bad item leaves the action's
            // earlier binding as it was; of several bad ones the last is reported. An empty list
            // passes and unbinds the action. When two lines bind the same action, the later usable
            // one wins.
            std::vector<std::string> items = splitList(v);
            std::string wrong;
            for (const std::string &item : items)
                if (isKeys ? !keyBindingOk(item, isKey) : !isControllerButtonName(item))
                    wrong = item;
            if (!wrong.empty()) {
                problem(std::string(isKeys ? "unknown key '" : "unknown controller button '") +
                        hostfile::printableStart(wrong) + "' for " + key);
                continue;
            }
            (isKeys ? s.keys : s.buttons)[place(*action)] = items;
        }
    }
}

std::string SettingsFile::text(const Settings &s, const std::vector<std::string> &changed) const {
    std::string out;
    if (!existed_) {
        out = "# Quenora settings. Lines are NAME = VALUE; # starts a comment. A line the game\n"
              "# cannot use is reported once and skipped. The game writes back what you change\n"
              "# while it runs (window, scaling, volume, speed, colour marks) and keeps the rest\n"
              "# of this file as it is.\n"
              "# Command-line options override these settings for one run.\n";
        for (const std::string &name : settingNames()) {
            if (name == "key.left")
                out += "\n# Keys: a comma-separated list of key names as the window system spells\n"
                       "# them (Left, Return, Keypad Enter, Space, F11, A, ...), Alt+ in front\n"
                       "# for a key held with Alt, or none.\n";
            if (name == "pad.left")
                out += "\n# Game controller buttons: a, b, x, y, back, guide, start, leftstick,\n"
                       "# rightstick, leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright,\n"
                       "# misc1, paddle1 to paddle4, touchpad, or none. The left stick always\n"
                       "# steers as the d-pad does.\n";
            const SettingInfo *info = findSetting(name);
            const std::string comment = info ? info->comment : "";
            if (!comment.empty())
                out += "\n# " + comment + "\n";
            out += name + " = " + settingValue(s, name) + "\n";
        }
        return out;
    }
    // Starts as all the changed names and loses those found on a line; what is left has no line
    // yet and goes at the end.
    std::vector<std::string> missing = changed;
    for (const std::string &raw : lines_) {
        std::string line = trim(raw);
        size_t eq = line.find('=');
        std::string key = line.empty() || line[0] == '#' || eq == std::string::npos
                              ? ""
                              : lower(trim(line.substr(0, eq)));
        auto it = std::find(changed.begin(), changed.end(), key);
        // The whole line gives way, the player's spacing and capitals with it: "KEY.Up=W", with
        // key.up now bound to Up, becomes "key.up = Up". The lookup goes to CHANGED, not to
        // missing, so a name set on two lines is rewritten on both and the later one cannot bring
        // the old value back.
        if (!key.empty() && it != changed.end()) {
            out += key + " = " + settingValue(s, key) + "\n";
            missing.erase(std::remove(missing.begin(), missing.end(), key), missing.end());
        } else {
            out += raw + "\n";
        }
    }
    for (const std::string &name : missing)
        out += name + " = " + settingValue(s, name) + "\n";
    return out;
}

bool SettingsFile::save(const std::string &path, const Settings &s,
                        const std::vector<std::string> &changed, std::string &error) const {
    // Nothing to write counts as success. A file that could not be read is left alone even when
    // there are changes, since its lines are not known and would be lost. Without a file, an empty
    // CHANGED still goes on to write one, which create counts on.
    if (unreadable_ || (existed_ && changed.empty()))
        return true;
    // Make the folders on the way, as a first run finds none.
    std::string dir =
        path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    // "a/b/c" gives the folder a/b; "c" and "/c" give an empty one, and there is nothing to make.
    if (!dir.empty() && !hostfile::makeDirs(dir)) {
        error =
            "cannot make the folder '" + hostfile::printable(dir) + "': " + std::strerror(errno);
        return false;
    }
    // Written aside and renamed over, so that a failed write never leaves half a file.
    std::string data = text(s, changed), why;
    if (!hostfile::replaceFile(path, data.data(), data.size(), why)) {
        error = "cannot write the settings file '" + hostfile::printable(path) + "': " + why;
        return false;
    }
    return true;
}

bool SettingsFile::create(const std::string &path, const Settings &s, std::string &error) {
    if (existed_ || unreadable_)
        return true;
    if (!save(path, s, {}, error))
        return false;
    // existed_ is still false here, so text gives the same whole file that save has just written;
    // with the flag set first it would edit the empty lines_ instead. After a failed save the flag
    // stays false, and the next save tries the whole file again.
    std::stringstream in(text(s, {}));
    for (std::string line; std::getline(in, line);)
        lines_.push_back(line);
    existed_ = true;
    return true;
}

std::string defaultScreenshotDir() {
    const std::string pictures = hostfile::picturesDir();
    return pictures.empty() ? hostfile::dataDir() : pictures + "/quenora";
}

std::string controlsTable() {
    auto shownButton = [](const std::string &name) {
        for (const auto &b : controllerButtons)
            if (name == b.name)
                return std::string(b.shown);
        return name;
    };
    std::string t = "| game | keyboard | game controller |\n|---|---|---|\n";
    Settings defaults;
    for (const ActionInfo &a : actionTable) {
        std::string keys, buttons;
        for (const std::string &k : defaults.keys[place(a)])
            keys += (keys.empty() ? "" : " or ") + ("`" + k + "`");
        for (const std::string &b : defaults.buttons[place(a)])
            buttons += (buttons.empty() ? "" : " or ") + shownButton(b);
        if (a.action == Action::Home)
            keys = "close the window";
        if (keys.empty())
            keys = "none";
        // The left row comes out as "d-pad left or left stick". The words are added without a look
        // at buttons, which relies on the four direction rows having a default button.
        if (a.pad & (PAD_BUTTON_LEFT | PAD_BUTTON_RIGHT | PAD_BUTTON_UP | PAD_BUTTON_DOWN))
            buttons += " or left stick";
        if (buttons.empty())
            buttons = "none";
        t += std::string("| ") + a.label + " | " + keys + " | " + buttons + " |\n";
    }
    return t;
}

namespace {

// Lowers the name first, as a player's binding may have capitals: "DpUp" shows as "d-pad up".
std::string shownButton(const std::string &name) {
    for (const auto &b : controllerButtons)
        if (lower(name) == b.name)
            return b.shown;
    return name;
}

} // namespace

// A indexes the lists unchecked, so Toggle (-1) must not be passed. A key goes before a button: by
// default Y gives Backspace, and Home, bound to nothing, gives "".
std::string firstBinding(const Settings &s, Action a) {
    if (!s.keys[(int)a].empty())
        return s.keys[(int)a].front();
    if (!s.buttons[(int)a].empty())
        return shownButton(s.buttons[(int)a].front());
    return "";
}

std::vector<std::string> helpCard(const Settings &s, int level, bool hasRoute) {
    std::vector<std::string> rows = {"Controls", ""};
    for (const ActionInfo &a : actionTable) {
        std::string bound;
        for (const std::string &k : s.keys[place(a)])
            bound += (bound.empty() ? "" : ", ") + k;
        for (const std::string &b : s.buttons[place(a)])
            bound += (bound.empty() ? "" : ", ") + shownButton(b);
        // Added to the player's own bindings, where controlsTable puts the words in place of the
        // keys.
        if (a.action == Action::Home)
            bound += bound.empty() ? "close the window" : ", close the window";
        rows.push_back(std::string(a.label) + "\t" + (bound.empty() ? "none" : bound));
    }
    rows.push_back("");
    const std::string watch = firstBinding(s, Action::Watch);
    const std::string number = std::to_string(level);
    // The order matters: without a level neither the number nor hasRoute means anything, and the
    // watch binding counts only when there is a route. By default, level 12 with a route gives
    // "F2: watch how level 12 is cleared, then play on."
    if (level < 0)
        rows.push_back("Start a level to watch how it is cleared.");
    else if (!hasRoute)
        rows.push_back("Level " + number + " is your own: it has no route to watch.");
    else if (watch.empty())
        rows.push_back("Bind key.watch to watch how level " + number + " is cleared.");
    else
        rows.push_back(watch + ": watch how level " + number + " is cleared, then play on.");
    // Names the first binding of Help and of Start, so the defaults give "F1 or Escape: close this
    // card."
    std::string close = firstBinding(s, Action::Help);
    const std::string start = firstBinding(s, Action::Start);
    if (!start.empty())
        close += (close.empty() ? "" : " or ") + start;
    rows.push_back(close + ": close this card.");
    return rows;
}
