// The desktop's settings file: bindings of keys and game controller buttons, and the settings
// of the table in host/settingtable.h (the picture's scaling, the window, the sound volume, the
// speed, the colour marks, ...), which say how each is read and written. A small text file of
// "name = value" lines, forgiving: a line it does not understand is reported once and skipped.
// A first run writes it whole at the start, so that the player finds every setting while the
// game runs; after that it is written back at the end of a run with only what the player
// changed, so that comments and lines of the player's own stay.
#pragma once

#include "host/settingtable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a key or a game controller button can be bound to: a row of the bindings table
// (settings.cpp), as its place there. The console's buttons of port 0 and the window's actions
// that do something of their own are named here. A row that turns a flag setting on and off
// (ActionInfo::toggles) needs no name: it is Action(its place), and its table says Toggle.
enum class Action {
    Toggle = -1, // in the table: the row turns its setting on and off (SdlFrontEnd::act)
    Left,
    Right,
    Up,
    Down,
    A,
    Y,
    Start,
    Home,   // the Wii Remote's home button: quits
    Loader, // Z: leaves to the program loader, which on the desktop also quits
    Fullscreen,
    Scaling,
    Screenshot,
    VolumeDown,
    VolumeUp,
    Mute,
    Speed,
    Help = Speed + 2, // the card of the controls, on and off (after a setting's toggle)
    Watch,            // on the card: watch the level's route played
};
// The rows of the bindings table.
extern const int actionCount;

struct ActionInfo {
    Action action;
    const char *name;    // in the settings file: key.NAME and pad.NAME
    const char *label;   // in the controls table
    uint16_t pad;        // GameCube controller bits it holds
    uint32_t wpad;       // Wii Remote bits it holds
    const char *keys;    // default keys, comma-separated key names
    const char *buttons; // default game controller buttons
    // A Toggle: the flag setting it turns on and off (its name in the settings file), and the
    // words the window prints before " on" or " off".
    const char *toggles = nullptr;
    const char *says = nullptr;
};
const ActionInfo &actionInfo(Action a);
// The action whose settings file name (key.NAME) is NAME; false when there is none.
bool actionNamed(const std::string &name, Action &a);

// The scaling mode's name in the settings file and on the command line.
const char *scalingName(Scaling s);

// The settings file's values: the settings of the table in host/settingtable.h, and the
// bindings of the actions.
struct Settings : SettingValues {
    // By the action's place in the bindings table.
    std::vector<std::vector<std::string>> keys;    // key names, as SDL spells them
    std::vector<std::vector<std::string>> buttons; // game controller button names

    Settings(); // the defaults
};

// Checks a key name (the window system's names, such as "Left", "Return", "Keypad Enter").
using KeyNameCheck = std::function<bool(const std::string &)>;

// The game controller buttons a binding may name.
bool isControllerButtonName(const std::string &name);

class SettingsFile {
  public:
    // Reads PATH into s; a missing file leaves the defaults. Every line that cannot be used is
    // added to problems ("FILE:LINE: what"), and skipped.
    void load(const std::string &path, const KeyNameCheck &isKey, Settings &s,
              std::vector<std::string> &problems);
    // The same from text (tests).
    void parse(const std::string &text, const std::string &name, const KeyNameCheck &isKey,
               Settings &s, std::vector<std::string> &problems);

    // Writes the settings named in CHANGED (setting names, such as "volume" or "key.left")
    // from s into the file: lines that set them are rewritten, those missing are added, and
    // every other line stays as it was. A file that does not exist yet is written whole, with
    // a comment for every setting. Returns false with a reason when the file cannot be written;
    // the old one then stays.
    bool save(const std::string &path, const Settings &s, const std::vector<std::string> &changed,
              std::string &error) const;
    // Writes the whole file from s when load found none; afterwards the file counts as read,
    // so that save edits it. Returns false with a reason when the file cannot be written.
    bool create(const std::string &path, const Settings &s, std::string &error);
    // The text save would write (tests).
    std::string text(const Settings &s, const std::vector<std::string> &changed) const;

  private:
    std::vector<std::string> lines_; // the file as read
    bool existed_ = false;
    bool unreadable_ = false;
};

// The value of a setting as the file spells it.
std::string settingValue(const Settings &s, const std::string &name);
// Every setting name, in the order of a new file.
std::vector<std::string> settingNames();

// Where screenshots go: $XDG_PICTURES_DIR/quenora, with the pictures folder taken from the
// environment or from the desktop's user-dirs.dirs; the game's data folder when there is none.
std::string defaultScreenshotDir();

// The controls table of the README, made from the default bindings (Markdown).
std::string controlsTable();

// The first key bound to A in s, else its first game controller button as the controls table
// shows it, else "".
std::string firstBinding(const Settings &s, Action a);

// The help card's rows for the bindings of s (see drawCard): a heading, one row to an action in
// the table's order (its label, a tab, then its keys and buttons as the player has them), and
// below them how to watch the route of LEVEL (-1: none in play; HASROUTE: one is built in) and
// how to close the card.
std::vector<std::string> helpCard(const Settings &s, int level, bool hasRoute);
