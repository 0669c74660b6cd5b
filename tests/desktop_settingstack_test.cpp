// The settings' table and the stack of a run's values: what the command line gives a setting
// for one run, what a new settings file says of the defaults, and what the player's changes
// start from and leave in the file.
#include "desktop/frontend.h"
#include "desktop/settings.h"
#include "host/options.h"
#include "host/services.h"
#include "host/settingtable.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using support::ScopedEnv;
using support::TempDir;

// The command line's options for settings as the file's text: a later option wins, and an
// option takes exactly the words --help shows where the file forgives their case.
struct GivenCase {
    std::vector<const char *> args;
    const char *setting;
    const char *value; // in force, as the file writes it; null: the option is refused
};

class SettingsGiven : public testing::TestWithParam<GivenCase> {};

TEST_P(SettingsGiven, ForThisRunAsTheFileWouldHaveThem) {
    const GivenCase &c = GetParam();
    std::vector<char *> argv = {const_cast<char *>("quenora")};
    for (const char *a : c.args)
        argv.push_back(const_cast<char *>(a));
    HostOptions opts;
    std::string out, err;
    const int status = parseHostOptions((int)argv.size(), argv.data(), opts, out, err);
    if (!c.value) {
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find("bad value"), std::string::npos) << err;
        return;
    }
    ASSERT_EQ(status, -1) << err;
    SettingValues v;
    applyLayer(opts.forThisRun, v);
    const SettingInfo *setting = findSetting(c.setting);
    ASSERT_TRUE(setting);
    EXPECT_EQ(settingText(*setting, v), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, SettingsGiven,
    testing::Values(GivenCase{{"--fullscreen"}, "fullscreen", "yes"},
                    GivenCase{{"--fullscreen", "--windowed"}, "fullscreen", "no"},
                    GivenCase{{"--windowed", "--fullscreen"}, "fullscreen", "yes"},
                    GivenCase{{"--scaling", "smooth"}, "scaling", "smooth"},
                    GivenCase{{"--scaling=integer"}, "scaling", "integer"},
                    GivenCase{{"--scaling", "Smooth"}, "scaling", nullptr},
                    GivenCase{{"--volume", "0"}, "volume", "0"},
                    GivenCase{{"--volume", "-1"}, "volume", nullptr},
                    GivenCase{{"--mute"}, "mute", "yes"},
                    GivenCase{{"--colour-marks"}, "colour-marks", "yes"},
                    GivenCase{{"--no-focus-pause"}, "pause-on-focus-loss", "no"},
                    GivenCase{{"--speed", "50"}, "speed", "50"},
                    GivenCase{{"--speed", "075"}, "speed", nullptr},
                    GivenCase{{"--speed", "60"}, "speed", nullptr},
                    GivenCase{{"--volume", "20"}, "mute", "no"}));

// Each row's default is one of its own values, written back as the row spells it: a new file
// says what the game goes by.
TEST(SettingTable, EachDefaultIsWrittenAsItsRowSpellsIt) {
    const SettingValues defaults;
    for (const SettingInfo &s : kSettingTable) {
        EXPECT_EQ(settingText(s, defaults), s.fallback) << s.name;
        SettingValues v;
        EXPECT_TRUE(readSetting(s, s.fallback, v)) << s.name;
    }
}

// A window that the test plays as its keys would.
class Played : public SdlFrontEnd {
  public:
    void press(Action a) { act(a); }
    int speedNow() const { return speed(); }
};

// The options of a window's run with the settings file PATH and ARGS, on SDL's dummy drivers
// (which ENV sets for the test).
bool windowOptions(ScopedEnv &env, const std::string &path, std::vector<std::string> args,
                   HostOptions &opts, std::string &error) {
    env.set("SDL_VIDEODRIVER", "dummy");
    env.set("SDL_AUDIODRIVER", "dummy");
    args.insert(args.begin(), {"quenora", "--settings", path});
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    std::string out;
    return parseHostOptions((int)argv.size(), argv.data(), opts, out, error) == -1;
}

// What the command line gives holds for its run only: a first run writes the file with the
// defaults, not with it, and a run that changes nothing writes nothing. What the player changes
// starts from the value in force, the command line's, and is what is written back.
TEST(SettingStack, TheCommandLineHoldsForItsRunAndThePlayersChangesAreKept) {
    TempDir dir;
    ScopedEnv env;
    HostOptions opts;
    std::string error;
    ASSERT_TRUE(windowOptions(env, dir.file("config/quenora/settings.conf"),
                              {"--volume", "30", "--mute", "--speed", "50"}, opts, error))
        << error;
    const std::string defaults = SettingsFile().text(Settings(), {});
    {
        Played window;
        ASSERT_TRUE(window.open(opts, 640, 480, 60, error)) << error;
        EXPECT_EQ(window.speedNow(), 50);
        EXPECT_EQ(dir.read("config/quenora/settings.conf"), defaults);
        window.close();
    }
    EXPECT_EQ(dir.read("config/quenora/settings.conf"), defaults);
    {
        Played window;
        ASSERT_TRUE(window.open(opts, 640, 480, 60, error)) << error;
        window.press(Action::VolumeUp); // 40, and the sound on
        window.press(Action::Speed);    // after 50 comes 100
        window.press(Action::Speed);    // 75
        EXPECT_EQ(window.speedNow(), 75);
        window.close();
    }
    std::string expected = defaults;
    expected.replace(expected.find("volume = 100"), 12, "volume = 40");
    expected.replace(expected.find("speed = 100"), 11, "speed = 75");
    EXPECT_EQ(dir.read("config/quenora/settings.conf"), expected);
}

// A flag's key starts from the value in force (here the command line's), switches the feature
// the game reads with it, says so in one line and keeps what the player chose.
TEST(SettingStack, AFlagsKeySwitchesItsFeatureFromTheValueInForce) {
    TempDir dir;
    ScopedEnv env;
    HostOptions opts;
    std::string error;
    ASSERT_TRUE(windowOptions(env, dir.file("config/quenora/settings.conf"), {"--colour-marks"},
                              opts, error))
        << error;
    Action marks = Action::Toggle;
    ASSERT_TRUE(actionNamed("colour-marks", marks));
    const auto on = [] { return hostServices().hasFeature(HostServices::Feature::ColourMarks); };
    {
        Played window;
        ASSERT_TRUE(window.open(opts, 640, 480, 60, error)) << error;
        EXPECT_TRUE(on());
        const struct {
            bool on;
            const char *line;
        } presses[] = {{false, "Colour marks off\n"}, {true, "Colour marks on\n"}};
        for (const auto &p : presses) {
            testing::internal::CaptureStdout();
            window.press(marks);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), p.line);
            EXPECT_EQ(on(), p.on);
        }
        window.close();
    }
    hostServices().setFeature(HostServices::Feature::ColourMarks, false);
    EXPECT_NE(dir.read("config/quenora/settings.conf").find("\ncolour-marks = yes\n"),
              std::string::npos);
}

} // namespace
