// Golden pictures of the whole game on screen, taken by the headless runner. Set
// QUENORA_UPDATE_GOLDEN=1 to rewrite them (only on purpose, saying why in the commit).
#include "support/gamerun.h"
#include "support/golden.h"
#include "support/tempdir.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using support::compareWithGolden;
using support::firstFrameWhere;
using support::Frame;

// Runs the game headless in DIR with the script and more options; the fixture levels are its
// host folder.
int run(const support::TempDir &dir, const std::string &script, const std::string &extra) {
    dir.write("in.txt", script);
    return support::runGame(dir, "--headless --input in.txt --card-dir card --host-dir " +
                                     support::shellQuoted(QUENORA_FIXTURES "/screens") + " " +
                                     extra)
        .status;
}

TEST(Screens, GameViewsMatchTheirGoldenPictures) {
    support::TempDir dir;
    // One red block below the start: the level is cleared at once, then the game goes on
    // with level 0 (there is no level 101), where START pauses it.
    std::string script = "2 -\n1 A\n300 -\n1 START\n5 -\n";
    ASSERT_EQ(run(dir, script, "--level 100 --trace trace.json"), 0);
    std::vector<Frame> frames = support::readTrace(dir.file("trace.json"));
    ASSERT_FALSE(frames.empty());

    std::map<std::string, long> views;
    views["title"] = 2;
    views["banner"] = firstFrameWhere(frames, [](const Frame &f) { return f.at("title") == 0; });
    views["playing"] =
        firstFrameWhere(
            frames,
            [](const Frame &f) { return f.at("title") == 0 && f.at("showLevelFinish") == 0; }) +
        10;
    views["level_complete"] =
        firstFrameWhere(frames, [](const Frame &f) { return f.at("showLevelFinish") == 100; });
    views["paused"] =
        firstFrameWhere(frames, [](const Frame &f) { return f.at("pause") == 1; }) + 2;
    std::string shots;
    for (const auto &v : views) {
        ASSERT_GT(v.second, 0) << v.first << " never shown";
        shots += " --screenshot " + std::to_string(v.second) + ":" + v.first + ".png";
    }
    ASSERT_EQ(run(dir, script, "--level 100" + shots), 0);
    for (const auto &v : views)
        compareWithGolden(dir.file(v.first + ".png"), v.first);

    // The credits view: down to "Credits", A.
    ASSERT_EQ(run(dir, "2 -\n1 DOWN\n1 -\n1 A\n6 -\n", "--screenshot 9:credits.png"), 0);
    compareWithGolden(dir.file("credits.png"), "credits");

    // PAL: the same playing view in 528 lines, cells 22 x 26.
    ASSERT_EQ(run(dir, script,
                  "--tv pal --level 100 --screenshot " + std::to_string(views["playing"]) +
                      ":playing_pal.png"),
              0);
    compareWithGolden(dir.file("playing_pal.png"), "playing_pal");
}

// Level 14 with the colour marks: its blocks carry their colours' marks and the ball's badge
// shows below the lives; the game is the same frame for frame, only the picture differs.
// Given for one run, or by the settings file of a run with a window, the marks show the same.
TEST(Screens, ColourMarksShowOnLevel14) {
    support::TempDir dir;
    const std::string script = "2 -\n1 A\n80 -\n";
    const std::string shot = " --screenshot 75:shot.png";
    ASSERT_EQ(run(dir, script, "--level 14 --trace plain.json" + shot), 0);
    const std::string plain = dir.read("shot.png");
    ASSERT_EQ(run(dir, script, "--level 14 --colour-marks --trace marked.json" + shot), 0);
    compareWithGolden(dir.file("shot.png"), "level14_marked");
    const std::string marked = dir.read("shot.png");
    EXPECT_NE(marked, plain);
    EXPECT_EQ(dir.read("marked.json"), dir.read("plain.json"));

    ASSERT_EQ(run(dir, script, "--tv pal --level 14 --colour-marks" + shot), 0);
    compareWithGolden(dir.file("shot.png"), "level14_marked_pal");

    // A window on SDL's driver that shows nothing, its settings file saying yes or no.
    const struct {
        const char *settings;
        const char *option;
        const std::string &shows;
    } windows[] = {
        {"colour-marks = yes\n", "", marked},
        {"colour-marks = no\n", " --colour-marks", marked},
        {"colour-marks = no\n", "", plain},
        {"", "", plain},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(std::string(w.settings) + w.option);
        dir.write("settings.conf", w.settings);
        dir.write("in.txt", script);
        support::GameRun r = support::runGame(
            dir,
            "--input in.txt --frames 80 --card-dir card --settings settings.conf "
            "--level 14" +
                std::string(w.option) + shot,
            {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, support::testClock});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(dir.read("shot.png") == w.shows) << "the picture differs";
    }
}

} // namespace
