// The desktop's game controllers, with controllers made of software (support/virtualpad.h): the
// window's front end reading one through SDL (its d-pad, its left stick as the d-pad, its buttons
// through the settings' bindings) and following them as they are plugged in and out; and the
// whole game with one, which it starts, steers into a deadly block and rumbles while the ball
// explodes.
#include "desktop/frontend.h"
#include "desktop/settings.h"
#include "host/options.h"
#include "kit/ogc.h"
#include "support/gamerun.h"
#include "support/levelfile.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "support/trace.h"
#include "support/virtualpad.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using support::VirtualPad;

// SDL for a window without a display and a sound device without sound, whose game controllers
// are only the test's: the machine's own are left out. The dummy display never gives the window
// the keyboard's focus, and SDL drops a controller's input while no window of the program has it
// (the game, as a window in the background, stands still anyway): here it keeps it. The frames
// come on the test clock, without waiting.
const support::Env sdlEnv = {{"SDL_VIDEODRIVER", "dummy"},
                             {"SDL_AUDIODRIVER", "dummy"},
                             {"SDL_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT", VirtualPad::kOnlyThese},
                             {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"},
                             support::testClock};

// What a controller does on its own: buttons held, the left stick pushed.
struct Move {
    const char *what;
    std::vector<SDL_GameControllerButton> buttons;
    std::vector<std::pair<SDL_GameControllerAxis, int>> axes;
};

// The desktop's window without a display or a sound device, the player's settings file in a
// folder of the test's own, and controllers to plug into it.
class ControllerWindow : public testing::Test {
  protected:
    ControllerWindow() {
        for (const auto &[name, value] : sdlEnv)
            env.set(name.c_str(), value.c_str());
    }
    ~ControllerWindow() override { close(); }

    // Opens a window with a settings file of SETTINGS (closing the one before); false when it
    // cannot be opened.
    bool open(const std::string &settings) {
        close();
        dir.write("settings.conf", settings);
        HostOptions opts;
        opts.settings = dir.file("settings.conf");
        std::string error;
        window = std::make_unique<SdlFrontEnd>();
        EXPECT_TRUE(window->open(opts, 640, 480, 60, error)) << error;
        return error.empty();
    }

    // A controller plugged in now.
    VirtualPad &plug() {
        pads.push_back(std::make_unique<VirtualPad>());
        std::string error;
        EXPECT_TRUE(pads.back()->plug(error)) << error;
        return *pads.back();
    }

    // The buttons of port 0, as the run reads them for a frame.
    uint16_t read() {
        uint16_t pad = 0;
        uint32_t wpad = 0;
        window->poll(pad, wpad);
        return pad;
    }

    void close() {
        pads.clear(); // pulled out while SDL still runs
        if (window)
            window->close();
        window.reset();
    }

    // Holds MOVE on PAD and reads the buttons of port 0; then lets go, and the next reading must
    // find none.
    uint16_t heldThenLetGo(VirtualPad &pad, const Move &move) {
        for (SDL_GameControllerButton b : move.buttons)
            pad.button(b, true);
        for (const auto &[axis, value] : move.axes)
            pad.axis(axis, value);
        const uint16_t held = read();
        for (SDL_GameControllerButton b : move.buttons)
            pad.button(b, false);
        for (const auto &[axis, value] : move.axes)
            pad.axis(axis, 0);
        EXPECT_EQ(read(), 0) << move.what << ": still held after it was let go";
        return held;
    }

    support::ScopedEnv env;
    support::TempDir dir;
    std::unique_ptr<SdlFrontEnd> window;
    std::vector<std::unique_ptr<VirtualPad>> pads;
};

// The game's buttons that the bindings of S give a controller button.
uint16_t boundTo(const Settings &s, const std::string &button) {
    uint16_t pad = 0;
    for (int a = 0; a < actionCount; a++)
        for (const std::string &b : s.buttons[a])
            if (b == button)
                pad |= actionInfo((Action)a).pad;
    return pad;
}

Settings settingsOf(const std::string &text) {
    Settings s;
    std::vector<std::string> problems;
    SettingsFile().parse(
        text, "settings.conf", [](const std::string &) { return true; }, s, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    return s;
}

} // namespace

// The left stick steers as the d-pad does once it is pushed past its dead zone: a stick at rest
// reads a little off its middle, and that presses nothing. The right stick presses nothing.
TEST_F(ControllerWindow, TheLeftStickIsTheDpadPastItsDeadZone) {
    if (!open(""))
        return;
    VirtualPad &pad = plug();
    const int far = 24000, near = 6000;
    // clang-format off
    const struct { Move move; uint16_t want; } cases[] = {
        {{"left",               {}, {{SDL_CONTROLLER_AXIS_LEFTX, -far}}}, PAD_BUTTON_LEFT},
        {{"right",              {}, {{SDL_CONTROLLER_AXIS_LEFTX, far}}},  PAD_BUTTON_RIGHT},
        {{"up",                 {}, {{SDL_CONTROLLER_AXIS_LEFTY, -far}}}, PAD_BUTTON_UP},
        {{"down",               {}, {{SDL_CONTROLLER_AXIS_LEFTY, far}}},  PAD_BUTTON_DOWN},
        {{"to the end, up right", {}, {{SDL_CONTROLLER_AXIS_LEFTX, 32767}, {SDL_CONTROLLER_AXIS_LEFTY, -32768}}},
         PAD_BUTTON_RIGHT | PAD_BUTTON_UP},
        {{"a little left",      {}, {{SDL_CONTROLLER_AXIS_LEFTX, -near}}}, 0},
        {{"a little down right", {}, {{SDL_CONTROLLER_AXIS_LEFTX, near}, {SDL_CONTROLLER_AXIS_LEFTY, near}}}, 0},
        {{"right stick",        {}, {{SDL_CONTROLLER_AXIS_RIGHTX, -far}, {SDL_CONTROLLER_AXIS_RIGHTY, far}}}, 0},
        {{"stick and d-pad",    {SDL_CONTROLLER_BUTTON_DPAD_UP}, {{SDL_CONTROLLER_AXIS_LEFTX, far}}},
         PAD_BUTTON_UP | PAD_BUTTON_RIGHT},
    };
    // clang-format on
    read(); // the controller's arrival
    for (const auto &c : cases)
        EXPECT_EQ(heldThenLetGo(pad, c.move), c.want) << c.move.what;
}

// Each button presses what the settings' bindings give it: the defaults (the d-pad as the
// arrows, the face buttons and START), and a settings file that moves them. A button bound to
// nothing presses nothing.
TEST_F(ControllerWindow, EachButtonPressesWhatTheSettingsBindToIt) {
    // The player's file: A on the west button and the left shoulder, START on back, the d-pad's
    // left and right swapped.
    const std::string remapped = "pad.a = x, leftshoulder\npad.start = back\n"
                                 "pad.left = dpright\npad.right = dpleft\n";
    // clang-format off
    const SDL_GameControllerButton buttons[] = {
        SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK,
        SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP,
        SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    };
    // clang-format on
    for (const std::string &file : {std::string(), remapped}) {
        SCOPED_TRACE(file.empty() ? "the default bindings" : "the player's file");
        const Settings s = settingsOf(file);
        // The bindings are not empty: A and START press something.
        EXPECT_NE(boundTo(s, file.empty() ? "a" : "x"), 0);
        EXPECT_NE(boundTo(s, file.empty() ? "start" : "back"), 0);
        if (!open(file))
            return;
        VirtualPad &pad = plug();
        read();
        for (SDL_GameControllerButton b : buttons) {
            const std::string name = SDL_GameControllerGetStringForButton(b);
            EXPECT_EQ(heldThenLetGo(pad, Move{name.c_str(), {b}, {}}), boundTo(s, name)) << name;
        }
    }
}

// The first controller plugged in is read, from the reading it comes to, with the buttons it
// holds already; another one plugged in beside it is not, until the first is pulled out. A
// button held as its controller is pulled out is let go. After all are out, one plugged in is
// read again.
TEST_F(ControllerWindow, FollowsControllersPluggedInAndOut) {
    if (!open(""))
        return;
    EXPECT_EQ(read(), 0);
    VirtualPad &first = plug();
    first.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(read(), PAD_BUTTON_LEFT) << "the d-pad held as it was plugged in";
    VirtualPad &second = plug();
    second.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(read(), PAD_BUTTON_LEFT) << "the second controller is read beside the first";
    first.unplug();
    EXPECT_EQ(read(), PAD_BUTTON_RIGHT)
        << "the first's d-pad is not let go, or the second's, held as it took over, not read";
    second.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(read(), PAD_BUTTON_A);
    second.unplug();
    EXPECT_EQ(read(), 0);
    VirtualPad &third = plug();
    third.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(read(), PAD_BUTTON_LEFT) << "a controller plugged in after all were out";
}

namespace {

// A run of the game program with a controller plugged in (tests/padrun): what it read, what it
// did, and the rumble the controller got ("FRAME rumble LOW HIGH" lines).
struct PadRun {
    support::GameRun run;
    std::vector<std::string> buttons; // buttons[k - 1]: what the game read for frame k
    std::vector<support::Frame> frames;
    std::vector<std::string> rumble;
};

// Level 100 of DIR: the ball starts at (50, 50) and falls straight down past the deadly block
// (4, 3) to its right; steered right at once it runs into it. A block to destroy far away keeps
// the level going.
void writeDeadlyLevel(const support::TempDir &dir) {
    support::LevelFile(20, 16).set(4, 3, 10).set(19, 15, 1).write(dir, 100);
}

PadRun playWithPad(const support::TempDir &dir, const std::string &script,
                   const std::string &settings, int frames) {
    dir.write("pad.txt", script);
    dir.write("settings.conf", settings);
    PadRun r;
    support::Env env = sdlEnv;
    env.push_back({"QUENORA_PAD_SCRIPT", dir.file("pad.txt")});
    env.push_back({"QUENORA_PAD_LOG", dir.file("rumble.txt")});
    r.run = support::runProgram(
        QUENORA_PADRUN, dir,
        "--level 100 --host-dir . --card-dir card --settings settings.conf --frames " +
            std::to_string(frames) + " --record record.txt --trace trace.json",
        env);
    r.buttons = support::scriptButtons(dir.file("record.txt"));
    r.frames = support::readTrace(dir.file("trace.json"));
    std::istringstream log(dir.read("rumble.txt"));
    for (std::string line; std::getline(log, line);)
        r.rumble.push_back(line);
    return r;
}

// The controller is plugged in on the title, where its A starts the game; its stick steers the
// ball right into the deadly block. Later its d-pad steers left, until it is pulled out with
// the d-pad still held; a second one plugged in after it steers right.
const char *padScript = "5 plug\n"
                        "8 press a\n"
                        "9 release a\n"
                        "70 axis leftx 30000\n"
                        "100 axis leftx 0\n"
                        "180 press dpleft\n"
                        "190 unplug\n"
                        "200 plug\n"
                        "202 press dpright\n";
const int padRunFrames = 215;

// A rumble the controller got: on the frame being built then, with both motors' strengths.
struct Rumbled {
    int frame, low, high;
};

std::vector<Rumbled> rumbled(const PadRun &r) {
    std::vector<Rumbled> out;
    for (const std::string &line : r.rumble) {
        std::istringstream words(line);
        Rumbled x{0, 0, 0};
        std::string what;
        words >> x.frame >> what >> x.low >> x.high;
        out.push_back(x);
    }
    return out;
}

} // namespace

// The game reads the controller plugged in while it runs: each frame has the buttons the script
// held, and the ball goes where they steer it. The controller rumbles from the frame the ball
// hits the deadly block to the frame its explosion ends, and only then.
TEST(ControllerGame, StartsSteersAndRumblesWhileTheBallExplodes) {
    support::TempDir dir;
    writeDeadlyLevel(dir);
    const PadRun r = playWithPad(dir, padScript, "", padRunFrames);
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_EQ((int)r.buttons.size(), padRunFrames);
    ASSERT_EQ((int)r.frames.size(), padRunFrames);

    const struct {
        const char *what;
        int from, to;        // frames
        const char *buttons; // as the game read them
        int step;            // the ball's move across, a frame
    } phases[] = {
        {"nothing plugged in, then a controller on the title", 1, 7, "-", 0},
        {"its A starts the game", 8, 8, "A", 0},
        {"the level's banner, then the ball falls", 9, 69, "-", 0},
        {"its stick pushed right steers the ball right", 70, 74, "RIGHT", 1},
        {"its d-pad held left steers the ball left", 180, 189, "LEFT", -1},
        {"pulled out with its d-pad held: nothing steers", 190, 201, "-", 0},
        {"a second one plugged in: its d-pad steers right", 202, padRunFrames, "RIGHT", 1},
    };
    for (const auto &p : phases)
        for (int k = p.from; k <= p.to; k++) {
            SCOPED_TRACE(std::string(p.what) + ", frame " + std::to_string(k));
            EXPECT_EQ(r.buttons[(size_t)k - 1], p.buttons);
            if (k > 1) {
                EXPECT_EQ(r.frames[(size_t)k - 1].at("ball_x") -
                              r.frames[(size_t)k - 2].at("ball_x"),
                          p.step);
            }
        }

    const int hit = support::firstFrameWhere(
        r.frames, [](const support::Frame &f) { return f.at("exploding") == 1; });
    const int end = support::firstFrameWhere(
        r.frames, [](const support::Frame &f) { return f.at("exploding") == 0; }, hit);
    ASSERT_GT(hit, 70) << "the ball exploded before the stick steered it";
    ASSERT_GT(end, hit);
    const std::vector<Rumbled> got = rumbled(r);
    ASSERT_EQ(got.size(), 2u) << r.run.err;
    EXPECT_EQ(got[0].frame, hit);
    EXPECT_GT(got[0].low, 0);
    EXPECT_GT(got[0].high, 0);
    EXPECT_EQ(got[1].frame, end);
    EXPECT_EQ(got[1].low, 0);
    EXPECT_EQ(got[1].high, 0);
}

// With "rumble = no" in the settings file the controller never rumbles, though the ball
// explodes as before.
TEST(ControllerGame, NeverRumblesWhenTheSettingsSayNo) {
    support::TempDir dir;
    writeDeadlyLevel(dir);
    const int frames = 115; // past the explosion's end
    const PadRun r = playWithPad(dir, padScript, "rumble = no\n", frames);
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_EQ((int)r.frames.size(), frames);
    EXPECT_NE(support::firstFrameWhere(
                  r.frames, [](const support::Frame &f) { return f.at("exploding") == 1; }),
              0)
        << "the ball did not explode";
    EXPECT_TRUE(r.rumble.empty()) << r.rumble.front();
}

// A key pressed and let go between two of the game's readings of its buttons is seen once: at
// the next reading, also when the frame it came in is one the game does not read (the level's
// banner), but not a frame later than that. Escape (START) opens the in-game menu.
TEST(WindowInput, AKeyTappedInAFrameTheGameDoesNotReadReachesItsNextReading) {
    // Return on the title at frame 8 starts the game; the banner's frames, to 67, read no
    // buttons, and from frame 68 the game reads them every frame.
    const struct {
        const char *what;
        int tapped, menuFrom; // 0: the menu never opens
    } cases[] = {
        {"in a frame the game reads", 70, 70},
        {"in the banner's last frame, which the game does not read", 67, 68},
        {"two frames before the game reads: gone by then", 66, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        support::TempDir dir;
        writeDeadlyLevel(dir);
        const PadRun r =
            playWithPad(dir, "8 tap Return\n" + std::to_string(c.tapped) + " tap Escape\n", "", 80);
        ASSERT_EQ(r.run.status, 0) << r.run.err;
        ASSERT_EQ((int)r.frames.size(), 80);
        const int opened = support::firstFrameWhere(
            r.frames, [](const support::Frame &f) { return f.at("pause") != 0; });
        EXPECT_EQ(opened, c.menuFrom);
    }
}
