// The desktop's settings file and input layer: what a player writes into the file, what the
// game writes back, and how key and button events become the controller's buttons.
#include "desktop/frontend.h"
#include "desktop/keyinput.h"
#include "desktop/overlay.h"
#include "desktop/settings.h"
#include "host/frontend.h"
#include "host/options.h"
#include "host/services.h"
#include "kit/ogc.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using support::ScopedEnv;
using support::TempDir;

// The window system's names are checked by the desktop front end; these stand in for them.
bool knownKey(const std::string &name) {
    std::string l;
    for (char c : name)
        l += (char)std::tolower((unsigned char)c);
    for (const char *k :
         {"left",   "right", "up",  "down", "return", "keypad enter", "space", "backspace",
          "escape", "f1",    "f2",  "f5",   "f6",     "f7",           "f8",    "f9",
          "f10",    "f11",   "f12", "w",    "q"})
        if (l == k)
            return true;
    return false;
}

// The settings a file of TEXT gives; TEXT must have no problem in it.
Settings parsedSettings(const std::string &text) {
    Settings s;
    SettingsFile f;
    std::vector<std::string> problems;
    f.parse(text, "settings.conf", knownKey, s, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    return s;
}

std::vector<std::string> allNames() {
    return settingNames();
}

TEST(SettingsFile, WhatIsWrittenReadsBackTheSame) {
    TempDir dir;
    Settings s;
    s.scaling = Scaling::Integer;
    s.fullscreen = true;
    s.windowWidth = 1000;
    s.windowHeight = 750;
    s.windowPlaced = true;
    s.windowX = -20;
    s.windowY = 40;
    s.volume = 35;
    s.mute = true;
    s.focusPause = false;
    s.showLevel = false;
    s.speed = 75;
    s.colourMarks = true;
    s.musicVolume = 40;
    s.effectsVolume = 0;
    s.mono = true;
    s.rumble = false;
    s.keys[(int)Action::A] = {"W", "Alt+Q"};
    s.keys[(int)Action::Home] = {};
    s.buttons[(int)Action::Start] = {"back", "start"};

    // A first run finds no file (nor its folder) and writes the whole file.
    const std::string path = dir.file("config/quenora/settings.conf");
    SettingsFile first;
    std::vector<std::string> problems;
    Settings defaults;
    first.load(path, knownKey, defaults, problems);
    EXPECT_TRUE(problems.empty());
    std::string error;
    ASSERT_TRUE(first.save(path, s, allNames(), error)) << error;

    Settings back;
    SettingsFile again;
    again.load(path, knownKey, back, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    for (const std::string &name : settingNames())
        EXPECT_EQ(settingValue(back, name), settingValue(s, name)) << name;
}

TEST(SettingsFile, KeepsThePlayersLinesAndRewritesOnlyWhatChanged) {
    const std::string mine = "# my own notes\n"
                             "volume = 80   \n"
                             "key.a = W\n"
                             "colour = blue\n";
    Settings s;
    SettingsFile f;
    std::vector<std::string> problems;
    f.parse(mine, "settings.conf", knownKey, s, problems);
    ASSERT_EQ(problems.size(), 1u); // the unknown line, once
    s.volume = 30;
    s.scaling = Scaling::Smooth;
    EXPECT_EQ(f.text(s, {"volume", "scaling"}), "# my own notes\n"
                                                "volume = 30\n"
                                                "key.a = W\n"
                                                "colour = blue\n"
                                                "scaling = smooth\n");
    // Nothing changed: nothing is written, so the file stays byte for byte.
    TempDir dir;
    dir.write("settings.conf", mine);
    std::string error;
    ASSERT_TRUE(f.save(dir.file("settings.conf"), s, {}, error));
    EXPECT_EQ(dir.read("settings.conf"), mine);
}

struct BadSetting {
    const char *name;
    const char *line;
    const char *said;
};

class SettingsBadLine : public testing::TestWithParam<BadSetting> {};

// A bad line is reported once, naming its line, and skipped: the lines around it still count.
TEST_P(SettingsBadLine, IsReportedOnceAndSkipped) {
    const BadSetting &c = GetParam();
    Settings s;
    SettingsFile f;
    std::vector<std::string> problems;
    f.parse(std::string("volume = 40\n") + c.line + "\nscaling = integer\n", "my.conf", knownKey, s,
            problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("my.conf:2: ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(c.said), std::string::npos) << problems[0];
    EXPECT_EQ(s.volume, 40);
    EXPECT_EQ(s.scaling, Scaling::Integer);
    EXPECT_EQ(settingValue(s, "key.a"), settingValue(Settings(), "key.a"));
    EXPECT_EQ(settingValue(s, "window"), "auto");
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, SettingsBadLine,
    testing::Values(
        BadSetting{"NoEquals", "fullscreen", "expected NAME = VALUE"},
        BadSetting{"UnknownName", "pace = 11", "unknown setting 'pace'"},
        BadSetting{"SpeedNotOneOfThem", "speed = 60", "'60' for speed: expected 100, 75 or 50"},
        BadSetting{"VolumeTooLoud", "volume = 101", "'101' for volume"},
        BadSetting{"VolumeNotANumber", "volume = loud", "'loud'"},
        BadSetting{"MusicVolumeNegative", "music-volume = -1", "'-1' for music-volume"},
        BadSetting{"ScalingUnknown", "scaling = blurry", "'blurry'"},
        BadSetting{"NotYesOrNo", "mute = perhaps", "'perhaps'"},
        BadSetting{"ColourMarksNotYesOrNo", "colour-marks = red", "'red' for colour-marks"},
        BadSetting{"WindowTooSmall", "window = 100x80", "'100x80'"},
        BadSetting{"PositionHalf", "window-position = 10,", "'10,'"},
        BadSetting{"UnknownKey", "key.a = W, Hyperspace", "unknown key 'Hyperspace'"},
        BadSetting{"UnknownButton", "pad.a = trigger", "'trigger'"},
        BadSetting{"UnknownAction", "key.jump = Space", "'key.jump'"},
        BadSetting{"ControlBytes", "volume = 4\x1b", "'4\\x1B'"}),
    [](const testing::TestParamInfo<BadSetting> &i) { return std::string(i.param.name); });

// A line of a megabyte (the most a settings file holds) is named in one short line: its start
// is quoted, not the whole of it, which the window's band would have wrapped for half a minute.
TEST(SettingsFile, AMegabyteLineIsNamedInOneShortLine) {
    const std::string mega(1 << 20, 'x');
    std::string binary(1 << 20, '\0');
    for (size_t i = 0; i < binary.size(); i++)
        binary[i] = (char)(0x80 + i % 0x80);
    const std::string start = mega.substr(0, 80) + "...'";
    const struct {
        std::string line, said;
    } cases[] = {
        {mega, "expected NAME = VALUE, not '" + start},
        {binary, "expected NAME = VALUE, not '\\x80\\x81"},
        {"volume = " + mega, "bad value '" + start + " for volume"},
        {"key.a = " + mega, "unknown key '" + start + " for key.a"},
        {mega + " = 1", "unknown setting '" + start},
    };
    for (const auto &c : cases) {
        Settings s;
        SettingsFile f;
        std::vector<std::string> problems;
        f.parse("volume = 40\n" + c.line + "\n", "my.conf", knownKey, s, problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].rfind("my.conf:2: " + c.said, 0), 0u) << problems[0].substr(0, 200);
        EXPECT_LT(problems[0].size(), 400u);
        EXPECT_EQ(s.volume, 40);
    }
}

TEST(SettingsFile, MissingGivesTheDefaultsAndUnreadableIsNeverWrittenOver) {
    TempDir dir;
    Settings s;
    SettingsFile missing;
    std::vector<std::string> problems;
    missing.load(dir.file("none.conf"), knownKey, s, problems);
    EXPECT_TRUE(problems.empty());
    for (const std::string &name : settingNames())
        EXPECT_EQ(settingValue(s, name), settingValue(Settings(), name)) << name;

    // A folder where the file should be: said once, defaults used, and left alone at the end.
    dir.makeDir("folder.conf");
    SettingsFile folder;
    folder.load(dir.file("folder.conf"), knownKey, s, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("folder.conf"), std::string::npos) << problems[0];
    s.volume = 10;
    std::string error;
    EXPECT_TRUE(folder.save(dir.file("folder.conf"), s, {"volume"}, error));
    struct stat st;
    ASSERT_EQ(stat(dir.file("folder.conf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A path through a file: said once, never written.
    dir.write("file", "x");
    SettingsFile blocked;
    problems.clear();
    blocked.load(dir.file("file/settings.conf"), knownKey, s, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Not a directory"), std::string::npos) << problems[0];
    EXPECT_TRUE(blocked.save(dir.file("file/settings.conf"), s, {"volume"}, error));
    EXPECT_EQ(dir.read("file"), "x");

    // A write that fails says why and leaves no file behind: here a link into a folder that
    // is not there.
    SettingsFile fresh;
    ASSERT_EQ(symlink("gone/new.conf", dir.file("new.conf").c_str()), 0);
    fresh.load(dir.file("new.conf"), knownKey, s, problems);
    EXPECT_FALSE(fresh.save(dir.file("new.conf"), s, {"volume"}, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(stat(dir.file("new.conf").c_str(), &st), 0);
}

// A first run writes the whole settings file as its window opens, so that the player finds
// every setting while playing, not only after leaving. The file then counts as read: a change
// edits its line, and a run that changes nothing leaves it as it is.
TEST(SettingsFile, AFirstRunWritesTheFileAsItsWindowOpens) {
    TempDir dir;
    ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("SDL_AUDIODRIVER", "dummy");
    const std::string defaults = SettingsFile().text(Settings(), {});
    HostOptions opts;
    opts.settings = dir.file("config/quenora/settings.conf");
    {
        SdlFrontEnd window;
        std::string error;
        ASSERT_TRUE(window.open(opts, 640, 480, 60, error)) << error;
        EXPECT_EQ(dir.read("config/quenora/settings.conf"), defaults);
        dir.write("config/quenora/settings.conf", defaults + "# the player's own line\n");
        window.close();
        EXPECT_EQ(dir.read("config/quenora/settings.conf"), defaults + "# the player's own line\n");
    }

    Settings s;
    SettingsFile first;
    std::vector<std::string> problems;
    std::string error;
    first.load(dir.file("new.conf"), knownKey, s, problems);
    ASSERT_TRUE(first.create(dir.file("new.conf"), s, error)) << error;
    s.volume = 40;
    ASSERT_TRUE(first.save(dir.file("new.conf"), s, {"volume"}, error)) << error;
    std::string edited = defaults;
    edited.replace(edited.find("volume = 100"), 12, "volume = 40");
    EXPECT_EQ(dir.read("new.conf"), edited);

    // Where the file cannot be written, create says why and the game goes on.
    dir.write("blocker", "x");
    SettingsFile blocked;
    blocked.load(dir.file("blocker/settings.conf"), knownKey, s, problems);
    EXPECT_TRUE(blocked.create(dir.file("blocker/settings.conf"), s, error));
    ASSERT_EQ(symlink("gone/late.conf", dir.file("late.conf").c_str()), 0);
    SettingsFile late;
    late.load(dir.file("late.conf"), knownKey, s, problems);
    EXPECT_FALSE(late.create(dir.file("late.conf"), s, error));
    EXPECT_NE(error.find("late.conf"), std::string::npos) << error;
}

// A settings file that is a link (to a folder of the player's own files) is written where
// the link points and stays a link, the file keeping its mode. One made read-only is not
// written over: the save says so in one line and the file stays as it was.
TEST(SettingsFile, IsWrittenThroughItsLinkAndNeverOverAReadOnlyFile) {
    TempDir dir;
    Settings s;
    std::vector<std::string> problems;
    std::string error;
    dir.write("dotfiles/quenora.conf", "volume = 100\n");
    chmod(dir.file("dotfiles/quenora.conf").c_str(), 0600);
    dir.makeDir("config");
    ASSERT_EQ(symlink("../dotfiles/quenora.conf", dir.file("config/settings.conf").c_str()), 0);
    SettingsFile linked;
    linked.load(dir.file("config/settings.conf"), knownKey, s, problems);
    s.volume = 40;
    ASSERT_TRUE(linked.save(dir.file("config/settings.conf"), s, {"volume"}, error)) << error;
    char to[64] = {};
    EXPECT_GT(readlink(dir.file("config/settings.conf").c_str(), to, sizeof to - 1), 0);
    EXPECT_STREQ(to, "../dotfiles/quenora.conf");
    EXPECT_EQ(dir.read("dotfiles/quenora.conf"), "volume = 40\n");
    struct stat st;
    ASSERT_EQ(stat(dir.file("dotfiles/quenora.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    dir.write("locked.conf", "volume = 100\n");
    chmod(dir.file("locked.conf").c_str(), 0444);
    SettingsFile locked;
    locked.load(dir.file("locked.conf"), knownKey, s, problems);
    s.volume = 30;
    EXPECT_FALSE(locked.save(dir.file("locked.conf"), s, {"volume"}, error));
    EXPECT_EQ(error, "cannot write the settings file '" + dir.file("locked.conf") +
                         "': the file is read-only");
    EXPECT_EQ(dir.read("locked.conf"), "volume = 100\n");
    ASSERT_EQ(stat(dir.file("locked.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// A front end whose end seldom comes (a page) writes each change at once through the desktop's
// hooks: it hears of the file before it is read, of each change and of each write, and leaves
// out the settings it does not keep.
class WritesAtOnce : public SdlFrontEnd {
  public:
    std::vector<std::string> heard;
    void press(Action a) {
        act(a);
        if (changed_)
            saveSettings();
        changed_ = false;
    }

  protected:
    void useSettingsFile(const std::string &path) override { heard.push_back("use " + path); }
    // The window is the page's: neither its fullscreen, nor its size, nor its place.
    bool keepsSetting(const std::string &name) const override {
        return name != "fullscreen" && name.rfind("window", 0) != 0;
    }
    void settingChanged() override {
        heard.push_back("changed");
        changed_ = true;
    }
    void settingsWritten() override { heard.push_back("written"); }

  private:
    bool changed_ = false;
};

TEST(SettingsFile, AFrontEndMayWriteEachChangeAtOnce) {
    TempDir dir;
    ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("SDL_AUDIODRIVER", "dummy");
    HostOptions opts;
    opts.settings = dir.file("config/quenora/settings.conf");
    WritesAtOnce window;
    std::string error;
    ASSERT_TRUE(window.open(opts, 640, 480, 60, error)) << error;
    EXPECT_EQ(window.heard, (std::vector<std::string>{"use " + opts.settings, "written"}));
    const std::string defaults = dir.read("config/quenora/settings.conf");

    window.heard.clear();
    window.press(Action::Speed);
    window.press(Action::Fullscreen);
    EXPECT_EQ(window.heard, (std::vector<std::string>{"changed", "written"}));
    std::string expected = defaults;
    expected.replace(expected.find("speed = 100"), 11, "speed = 75");
    EXPECT_EQ(dir.read("config/quenora/settings.conf"), expected);
    window.close();
    EXPECT_EQ(dir.read("config/quenora/settings.conf"), expected);
}

struct PicturesCase {
    const char *name;
    const char *env;      // XDG_PICTURES_DIR, or null
    const char *userDirs; // the line of user-dirs.dirs, or null for no file
    const char *want;     // under the test's HOME ("~") or absolute
};

class ScreenshotDir : public testing::TestWithParam<PicturesCase> {};

TEST_P(ScreenshotDir, FollowsTheDesktopsPicturesFolder) {
    const PicturesCase &c = GetParam();
    TempDir home;
    ScopedEnv env;
    env.set("HOME", home.path().c_str());
    env.set("XDG_CONFIG_HOME", nullptr);
    env.set("XDG_DATA_HOME", nullptr);
    env.set("XDG_PICTURES_DIR", c.env);
    if (c.userDirs) {
        home.makeDir(".config");
        home.write(".config/user-dirs.dirs",
                   std::string("# from xdg-user-dirs\n") + c.userDirs + "\n");
    }
    std::string want = c.want;
    if (want[0] == '~')
        want = home.path() + want.substr(1);
    EXPECT_EQ(defaultScreenshotDir(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, ScreenshotDir,
    testing::Values(PicturesCase{"FromTheEnvironment", "/pics", nullptr, "/pics/quenora"},
                    PicturesCase{"RelativeIgnored", "pics", nullptr, "~/.local/share/quenora"},
                    PicturesCase{"UserDirsUnderHome", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"",
                                 "~/Bilder/quenora"},
                    PicturesCase{"UserDirsAbsolute", nullptr, "XDG_PICTURES_DIR=\"/srv/p\"",
                                 "/srv/p/quenora"},
                    PicturesCase{"UserDirsHomeItself", nullptr, "XDG_PICTURES_DIR=\"$HOME/\"",
                                 "~/.local/share/quenora"},
                    PicturesCase{"Nowhere", nullptr, nullptr, "~/.local/share/quenora"}),
    [](const testing::TestParamInfo<PicturesCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- input layer

Settings remapped() {
    Settings s;
    s.keys[(int)Action::A] = {"W"};
    s.buttons[(int)Action::Home] = {"guide"};
    return s;
}

uint16_t readPad(KeyInput &in) {
    uint16_t pad;
    uint32_t wpad;
    in.read(pad, wpad);
    return pad;
}

TEST(KeyInput, ARemappedKeyPressesItsButtonAndTheOldOneNoLonger) {
    KeyInput in;
    in.bind(remapped());
    in.keyDown("W", false);
    EXPECT_EQ(readPad(in), PAD_BUTTON_A);
    EXPECT_EQ(readPad(in), PAD_BUTTON_A) << "a held key holds its button";
    in.keyUp("w");
    in.keyDown("Return", false);
    EXPECT_EQ(readPad(in), 0);
    in.keyDown("Left", false); // the defaults of the others stay
    EXPECT_EQ(readPad(in), PAD_BUTTON_LEFT);

    uint16_t pad;
    uint32_t wpad;
    in.buttonDown("guide");
    in.read(pad, wpad);
    EXPECT_EQ(wpad, (uint32_t)WPAD_BUTTON_HOME);
}

TEST(KeyInput, ATapBetweenTwoReadingsCountsOnce) {
    KeyInput in;
    in.bind(Settings());
    in.keyDown("Space", false);
    in.keyUp("Space");
    in.buttonDown("start");
    in.buttonUp("start");
    EXPECT_EQ(readPad(in), PAD_BUTTON_A | PAD_BUTTON_START);
    EXPECT_EQ(readPad(in), 0);
    // A key held across a focus loss is let go.
    in.keyDown("Right", false);
    EXPECT_EQ(readPad(in), PAD_BUTTON_RIGHT);
    in.releaseAll();
    EXPECT_EQ(readPad(in), 0);
}

TEST(KeyInput, AltChordsAreTheWindowsAndPressNothingElse) {
    KeyInput in;
    in.bind(Settings());
    in.keyDown("Return", true);
    EXPECT_EQ(readPad(in), 0);
    in.keyDown("Return", true); // the keyboard's repeat
    in.keyUp("Return");
    in.keyDown("F10", false);
    in.keyDown("F12", false);
    EXPECT_EQ(in.takeWindowActions(),
              (std::vector<Action>{Action::Fullscreen, Action::Scaling, Action::Screenshot}));
    EXPECT_TRUE(in.takeWindowActions().empty());
    in.keyDown("Return", false);
    EXPECT_EQ(readPad(in), PAD_BUTTON_A);
}

// F6 turns the colour marks on and off as a window action, pressing no button; the settings
// file binds it to another key like any action.
TEST(KeyInput, TheColourMarksKeyIsAWindowActionAndRebindable) {
    const struct {
        const char *file;
        const char *key;
    } cases[] = {{"", "F6"}, {"key.colour-marks = W\n", "W"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const Settings s = parsedSettings(c.file);
        KeyInput in;
        in.bind(s);
        in.keyDown(c.key, false);
        EXPECT_EQ(readPad(in), 0);
        Action marks = Action::Toggle;
        actionNamed("colour-marks", marks);
        EXPECT_EQ(in.takeWindowActions(), std::vector<Action>{marks});
        in.keyUp(c.key);
    }
}

// The help card lists the player's bindings as the settings file has them, not the defaults,
// and says how to watch the level's route, or why there is none.
TEST(HelpCard, ListsThePlayersBindingsAndTheWayToWatch) {
    const struct {
        const char *name;
        const char *file;
        int level;
        bool hasRoute;
        std::vector<std::string> rows;    // rows the card holds
        std::vector<std::string> notRows; // rows it must not hold
    } cases[] = {
        {"Defaults",
         "",
         5,
         true,
         {"left\tLeft, d-pad left",
          "A (start, choose)\tReturn, Keypad Enter, Space, south (A / cross)",
          "this card of the controls\tF1", "watch how (on the card)\tF2",
          "quit (home button)\tclose the window", "F2: watch how level 5 is cleared, then play on.",
          "F1 or Escape: close this card."},
         {}},
        {"Rebound",
         "key.left = Q\nkey.help = W\nkey.watch = Backspace\nkey.y = none\npad.a = x\n",
         12,
         true,
         {"left\tQ, d-pad left", "this card of the controls\tW",
          "watch how (on the card)\tBackspace", "Y (leave the credits)\teast (B / circle)",
          "A (start, choose)\tReturn, Keypad Enter, Space, west (X / square)",
          "Backspace: watch how level 12 is cleared, then play on.",
          "W or Escape: close this card."},
         {"left\tLeft, d-pad left", "this card of the controls\tF1",
          "F1 or Escape: close this card."}},
        {"NoWatchKey",
         "key.watch = none\n",
         7,
         true,
         {"watch how (on the card)\tnone", "Bind key.watch to watch how level 7 is cleared."},
         {}},
        {"OwnLevel", "", 40, false, {"Level 40 is your own: it has no route to watch."}, {}},
        {"NoLevel", "", -1, false, {"Start a level to watch how it is cleared."}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Settings s = parsedSettings(c.file);
        const std::vector<std::string> card = helpCard(s, c.level, c.hasRoute);
        for (const std::string &row : c.rows)
            EXPECT_NE(std::find(card.begin(), card.end(), row), card.end()) << row;
        for (const std::string &row : c.notRows)
            EXPECT_EQ(std::find(card.begin(), card.end(), row), card.end()) << row;
        // A row for every action of the table, in its order.
        for (int a = 0; a < actionCount; a++)
            EXPECT_EQ(card[(size_t)a + 2].rfind(std::string(actionInfo((Action)a).label) + "\t", 0),
                      0u)
                << card[(size_t)a + 2];
    }
}

// A key pressed in the window, as the window system sends it.
void pressKey(SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
}

// The window shows the card for the keys of the player's settings file: the help key rebound
// from F1 to Q opens it, F1 no longer does, and it lists Q. While it shows the frame loop stands
// still in the flip until Escape (START) closes it, and that press reaches no game button. The
// watch key on the card asks the game for the level's route and closes the card; while the
// route plays, the corner says so.
TEST(HelpCard, TheWindowShowsItForThePlayersKeys) {
    TempDir dir;
    ScopedEnv env;
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("SDL_AUDIODRIVER", "dummy");
    const std::string file = "key.help = Q\nkey.watch = W\n";
    dir.write("settings.conf", file);
    const Settings mine = parsedSettings(file);

    HostOptions opts;
    opts.settings = dir.file("settings.conf");
    hostServices().setRouteCheck([](int level) { return level == 5; });
    SdlFrontEnd window;
    std::string error;
    ASSERT_TRUE(window.open(opts, 640, 480, 60, error)) << error;
    window.showingLevel(5);
    KitPicture pic;
    pic.width = 640;
    pic.height = 480;
    pic.pixels.assign((size_t)pic.width * pic.height, 0xFF203040u);
    std::vector<uint32_t> plain = pic.pixels;
    drawSign(plain.data(), pic.width, pic.height, "Level 5", SignPlace::Corner);
    std::vector<uint32_t> card = plain;
    const std::vector<std::string> rows = helpCard(mine, 5, true);
    drawCard(card.data(), pic.width, pic.height, rows);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "this card of the controls\tQ"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "W: watch how level 5 is cleared, then play on."),
              rows.end());

    pressKey(SDLK_F1);
    window.present(pic);
    EXPECT_TRUE(window.drawnPicture() == plain) << "F1 is no longer the help key";
    pressKey(SDLK_q);
    window.present(pic);
    EXPECT_TRUE(window.drawnPicture() == card) << "Q shows the card of the player's keys";

    pressKey(SDLK_ESCAPE);
    window.waitVsync(nullptr); // holds until the card is closed
    window.present(pic);
    EXPECT_TRUE(window.drawnPicture() == plain);
    uint16_t pad;
    uint32_t wpad;
    window.poll(pad, wpad);
    EXPECT_EQ(pad, 0) << "the Escape that closed the card pressed START";

    EXPECT_FALSE(hostServices().watchAsked());
    pressKey(SDLK_w); // off the card, the watch key does nothing
    window.present(pic);
    EXPECT_FALSE(hostServices().watchAsked());
    pressKey(SDLK_q);
    pressKey(SDLK_w);
    window.present(pic);
    EXPECT_TRUE(hostServices().watchAsked());
    EXPECT_TRUE(window.drawnPicture() == plain) << "the card closes for the route";
    EXPECT_FALSE(hostServices().watchAsked());

    // While the route plays, the level's sign says so, and which key stops it.
    ASSERT_TRUE(hostServices().beginWatch("10 -\n", 1));
    window.present(pic);
    std::vector<uint32_t> watching = pic.pixels;
    drawSign(watching.data(), pic.width, pic.height, "Level 5: watch how (Escape stops)",
             SignPlace::Corner);
    EXPECT_TRUE(window.drawnPicture() == watching);
    hostServices().endWatch();
    window.close();
    hostServices().setRouteCheck(nullptr);
}

// F1 and the watch key are the window's: they press no button of the game.
TEST(KeyInput, TheHelpCardsKeysAreWindowActions) {
    KeyInput in;
    in.bind(Settings());
    in.keyDown("F1", false);
    in.keyDown("F2", false);
    EXPECT_EQ(readPad(in), 0);
    EXPECT_EQ(in.takeWindowActions(), (std::vector<Action>{Action::Help, Action::Watch}));
}

// The README shows the controls table and the settings file as the game makes them.
std::string readmeBetween(const std::string &begin, const std::string &end) {
    std::ifstream f(QUENORA_SOURCE_DIR "/README.md");
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string readme = ss.str();
    size_t a = readme.find(begin + "\n"), b = readme.find(end);
    if (a == std::string::npos || b == std::string::npos || b < a)
        return "(markers not found)";
    return readme.substr(a + begin.size() + 1, b - a - begin.size() - 1);
}

TEST(Readme, ShowsTheDefaultsAsTheGameMakesThem) {
    const std::string controls = controlsTable();
    EXPECT_EQ(
        readmeBetween("<!-- controls: made from the default bindings -->", "<!-- /controls -->"),
        controls)
        << "put this between the controls markers in README.md:\n"
        << controls;
    const std::string settings = "```\n" + SettingsFile().text(Settings(), {}) + "```\n";
    EXPECT_EQ(readmeBetween("<!-- settings: the defaults as the game writes them -->",
                            "<!-- /settings -->"),
              settings)
        << "put this between the settings markers in README.md:\n"
        << settings;
}

} // namespace
