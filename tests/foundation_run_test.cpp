// The game binary run headless: start-up, the ways out, the command line, input scripts,
// records and the frame trace.
#include "support/gamerun.h"
#include "support/tempdir.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using support::Frame;
using support::GameRun;
using support::runGame;
using support::TempDir;

// Runs the game binary in a fresh temporary folder and judges it from outside: by exit status,
// print-out, error text and the files it leaves. Most tests write a script, pass it with --input
// and then read the trace, with one line per finished frame, or the kit log, with one call per
// line. Small helpers split text into lines, fetch trace values and look for calls in order. File
// names in the arguments and in TempDir mean the same folder, so a run must end before its files
// are read.
std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// The number of KEY in the trace line; a missing key fails the test.
long value(const Frame &t, const std::string &key) {
    if (t.has(key))
        return t.at(key);
    // ADD_FAILURE marks the test as failed but goes on, since a fatal ASSERT cannot be used in a
    // function that returns a value. The number returned is one that the callers do not expect
    // anywhere.
    ADD_FAILURE() << "no key " << key;
    return -99999;
}

// Whether `want` occurs in `calls` in this order (other calls may come between).
bool inOrder(const std::vector<std::string> &calls, const std::vector<std::string> &want) {
    auto it = calls.begin();
    for (const std::string &w : want) {
        // Each search begins where the last one ended, so the order counts and not just the
        // presence of a name.
        it = std::find(it, calls.end(), w);
        if (it == calls.end())
            return false;
        // Steps past the match, so a name listed twice in `want` needs two calls.
        ++it;
    }
    return true;
}

// The calls that both ways out share, in the order they must have. The Leave test appends the last
// step, which differs: IOS_Open and IOS_Ioctl for a reboot, LoaderStub for the loader.
const std::vector<std::string> shutdown = {"GX_Flush",
                                           "AUDIO_StopDMA",
                                           "AUDIO_RegisterDMACallback(none)",
                                           "WPAD_Shutdown",
                                           "__IOS_ShutdownSubsystems",
                                           "_CPU_ISR_Disable"};

// ---------------------------------------------------------------- the two ways out

struct LeaveCase {
    const char *name;
    const char *script;
    // Counted from 1 over the script: "3 -" and "1 Z" put the press on frame 4. For BannerClose
    // the press is on frame 10 but the way out is taken on frame 11, and 11 stands here.
    int pressedAt; // frame whose reading leaves
    int title;     // 1: the press comes in the title menu
    bool reboot;   // else back to the loader
};

class Leave : public testing::TestWithParam<LeaveCase> {};

TEST_P(Leave, ShutsDownInOrderAndEndsWithStatusZero) {
    const LeaveCase &c = GetParam();
    TempDir dir;
    // Anything after the press would show up as more frames.
    dir.write("in.txt", std::string(c.script) + "50 -\n");
    GameRun r = runGame(dir, "--headless --input in.txt --trace t.json --kit-log calls.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Frame> trace = support::readTrace(dir.file("t.json"));
    // The frame that leaves writes no trace line, so a press at frame 4 leaves three. This is an
    // ASSERT because trace.back() below needs a line to exist.
    ASSERT_EQ((int)trace.size(), c.pressedAt - 1) << "the press did not leave at once";
    EXPECT_EQ(value(trace.back(), "title"), c.title);

    std::vector<std::string> want = shutdown;
    if (c.reboot) {
        want.push_back("IOS_Open");
        want.push_back("IOS_Ioctl");
    } else {
        want.push_back("LoaderStub");
    }
    std::vector<std::string> calls = lines(dir.read("calls.txt"));
    // Without this the start of the tail, calls.end() - want.size(), could lie before the first
    // call.
    ASSERT_GE(calls.size(), want.size());
    // The log must end with exactly these calls: nothing between them and nothing after the last
    // one.
    EXPECT_EQ(std::vector<std::string>(calls.end() - want.size(), calls.end()), want);
    // The tail alone would not show an earlier, second shutdown, so the whole log is counted.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "WPAD_Shutdown"), 1);
}

// The play cases press after the 60-frame level banner, while the ball moves.
INSTANTIATE_TEST_SUITE_P(
    Headless, Leave,
    testing::Values(LeaveCase{"TitleZ", "3 -\n1 Z\n", 4, 1, false},
                    LeaveCase{"TitlePlus", "3 -\n1 WPLUS\n", 4, 1, false},
                    LeaveCase{"TitleHome", "3 -\n1 WHOME\n", 4, 1, true},
                    LeaveCase{"TitleExit", "3 -\n1 DOWN\n1 -\n1 DOWN\n1 -\n1 A\n", 8, 1, true},
                    LeaveCase{"PlayZ", "3 -\n1 A\n100 -\n1 Z+LEFT\n", 105, 0, false},
                    LeaveCase{"PlayPlus", "3 -\n1 A\n100 -\n1 WPLUS\n", 105, 0, false},
                    LeaveCase{"PlayHome", "3 -\n1 A\n100 -\n1 WHOME\n", 105, 0, true},
                    // Closing the window is the home button; during the level banner, where
                    // the game reads no controller, the kit leaves the same way a frame later.
                    LeaveCase{"TitleClose", "3 -\n1 CLOSE\n", 4, 1, true},
                    LeaveCase{"PlayClose", "3 -\n1 A\n100 -\n1 CLOSE\n", 105, 0, true},
                    LeaveCase{"BannerClose", "3 -\n1 A\n5 -\n1 CLOSE\n", 11, 0, true}),
    [](const testing::TestParamInfo<LeaveCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- start-up

TEST(Headless, StartUpLogsAndKitCallsInOrder) {
    TempDir dir;
    dir.makeDir("empty");
    // Level 999 is nowhere: its message shows where the first level load comes.
    GameRun r =
        runGame(dir, "--headless --frames 3 --level 999 --host-dir empty --kit-log calls.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = lines(r.out);
    // Guards the fixed places 0 and 1 and the search that starts at 2.
    ASSERT_GE(out.size(), 3u) << r.out;
    EXPECT_EQ(out[0],
              "When you can read this and game doesn't start, then the graphic interrupt is lost.");
    EXPECT_EQ(out[1], "Started quenora");
    EXPECT_NE(std::find(out.begin() + 2, out.end(), "Level not found."), out.end()) << r.out;

    std::vector<std::string> calls = lines(dir.read("calls.txt"));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SYS_PreMain");
    EXPECT_EQ(calls[1], "VIDEO_Init");
    // Only the order is fixed here; other kit calls may come between. The three controller calls
    // below are stricter and must follow each other directly.
    EXPECT_TRUE(
        inOrder(calls, {"VIDEO_Init", "VIDEO_GetCurrentTvMode", "VIDEO_Configure", "CON_Init",
                        "GX_Init", "CARD_Init", "AUDIO_Init", "AUDIO_StartDMA", "PAD_Init"}));
    auto pad = std::find(calls.begin(), calls.end(), "PAD_Init");
    ASSERT_LE(pad + 3, calls.end());
    EXPECT_EQ(std::vector<std::string>(pad, pad + 3),
              (std::vector<std::string>{"PAD_Init", "WPAD_Init", "WPAD_SetSleepTime"}));
    // The search stops at PAD_Init, and getting that same place back means no scan was found
    // before it.
    EXPECT_EQ(std::find(calls.begin(), pad, "PAD_ScanPads"), pad)
        << "controllers read before they were set up";
}

// ---------------------------------------------------------------- command line

struct BadArgs {
    const char *name;
    const char *args;
    const char *mention; // the message names this
};

class CommandLine : public testing::TestWithParam<BadArgs> {};

// A refused command line ends with status 2, prints nothing to standard output and gives one line
// on standard error that names the trouble.
TEST_P(CommandLine, RefusedWithOneLineAndStatusTwo) {
    const BadArgs &c = GetParam();
    TempDir dir;
    dir.write("bad.txt", "10 A\n# fine\n5 A+HOME\n");
    dir.write("ok.txt", "10 A\n");
    GameRun r = runGame(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "") << "the game started";
    // Needed before the next check: for an empty text find gives npos, and size() - 1 wraps round
    // to the same number, so silence would pass as one line.
    ASSERT_FALSE(r.err.empty());
    // The first newline must also be the last character, which means exactly one finished line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
}

// A headless run needs an end, from --frames or from a script; --trace alone gives none. A bad
// script is refused with a window as well as without. The last case relies on the shell that runs
// the command: printf turns \033 into an escape byte, and the message must show it as \x1B.
INSTANTIATE_TEST_SUITE_P(
    Headless, CommandLine,
    testing::Values(
        BadArgs{"UnknownOption", "--headless --frames 5 --fast", "--fast"},
        BadArgs{"FramesZero", "--headless --frames 0", "'0'"},
        BadArgs{"FramesNotANumber", "--headless --frames 5x", "'5x'"},
        BadArgs{"FramesWithoutValue", "--headless --frames", "--frames"},
        BadArgs{"TvUnknown", "--headless --frames 5 --tv secam", "'secam'"},
        BadArgs{"LevelNegative", "--headless --frames 5 --level -1", "'-1'"},
        BadArgs{"ScaleTooBig", "--headless --frames 5 --scale 9", "'9'"},
        BadArgs{"ScreenshotWithoutFile", "--headless --frames 5 --screenshot 3", "'3'"},
        BadArgs{"SwitchWithValue", "--headless=0 --frames 5", "--headless"},
        BadArgs{"ColourMarksWithValue", "--headless --frames 5 --colour-marks=no",
                "--colour-marks takes no value"},
        BadArgs{"EmptyTraceName", "--headless --frames 5 --trace=", "--trace"},
        BadArgs{"RecordNotWritable", "--headless --frames 5 --record no/r.txt", "no/r.txt"},
        BadArgs{"HeadlessWithoutEnd", "--headless", "--frames"},
        BadArgs{"HeadlessWithOnlyTrace", "--headless --trace t.json", "--input"},
        BadArgs{"ScriptMissing", "--headless --input nothere.txt", "nothere.txt"},
        BadArgs{"ScriptBadLine", "--headless --input bad.txt", "line 3"},
        BadArgs{"ScriptBadLineInWindow", "--input bad.txt --frames 5", "line 3"},
        BadArgs{"NextOptionIsNoValue", "--headless --frames 5 --input --trace t.json",
                "option --input needs a value"},
        BadArgs{"CardDirIsAFile", "--headless --frames 5 --card-dir ok.txt",
                "'ok.txt' as the card folder (--card-dir): Not a directory"},
        BadArgs{"CardDirCannotBeMade", "--headless --frames 5 --card-dir ok.txt/card",
                "ok.txt/card"},
        BadArgs{"VolumeTooLoud", "--headless --frames 5 --volume 101", "'101'"},
        BadArgs{"ScalingUnknown", "--headless --frames 5 --scaling blurry", "'blurry'"},
        BadArgs{"ControlBytesEscaped", "--headless --frames \"$(printf '5\\033')\"", "'5\\x1B'"}),
    [](const testing::TestParamInfo<BadArgs> &i) { return std::string(i.param.name); });

TEST(Headless, HelpAndVersion) {
    TempDir dir;
    // Kept whole, because the short form is compared with it below.
    GameRun help = runGame(dir, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char *opt :
         {"--headless", "--frames", "--input", "--record", "--trace", "--screenshot", "--tv",
          "--level", "--host-dir", "--scale", "--fullscreen", "--version"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    GameRun version = runGame(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quenora 1.7\n");
    // The short forms give the same.
    EXPECT_EQ(runGame(dir, "-h").out, help.out);
    EXPECT_EQ(runGame(dir, "-V").out, version.out);
}

// ---------------------------------------------------------------- trace, frames, replays

const char *const traceKeys[] = {"frame",           "title",           "level",    "lives",
                                 "destroyedBlocks", "showLevelFinish", "loadNext", "pause",
                                 "showMenu",        "ball_x",          "ball_y",   "ball_color",
                                 "y_dir",           "exploding",       "ziping",   "destroyable"};

TEST(Headless, TraceShowsTitleThenLevelZeroWithFifteenLives) {
    TempDir dir;
    dir.write("in.txt", "5 -\n1 A\n200 -\n");
    GameRun r = runGame(dir, "--headless --input in.txt --trace t.json");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Frame> trace = support::readTrace(dir.file("t.json"));
    // The script is 5 + 1 + 200 frames long.
    ASSERT_EQ(trace.size(), 206u) << "a run without --frames ends with its script";
    for (size_t i = 0; i < trace.size(); i++) {
        const Frame &t = trace[i];
        // Has to hold before the loop below, which uses the same index for the entries and for
        // traceKeys. The keys must also come in that order.
        ASSERT_EQ(t.entries().size(), std::size(traceKeys)) << "line " << i + 1;
        for (size_t k = 0; k < t.entries().size(); k++)
            ASSERT_EQ(t.entries()[k].first, traceKeys[k]) << "line " << i + 1;
        ASSERT_EQ(value(t, "frame"), (long)i + 1);
        // Index 0 is frame 1. A is held on frame 6, index 5, and the line of that same frame
        // already shows play instead of the title.
        EXPECT_EQ(value(t, "title"), i < 5 ? 1 : 0) << "frame " << i + 1;
        for (const char *flag : {"loadNext", "pause", "exploding", "ziping"})
            EXPECT_EQ(value(t, flag), 0) << flag << " at frame " << i + 1;
    }
    const Frame &first = trace[5]; // the first frame of play
    EXPECT_EQ(value(first, "level"), 0);
    EXPECT_EQ(value(first, "lives"), 15);
    EXPECT_EQ(value(first, "destroyedBlocks"), 0);
    EXPECT_EQ(value(first, "destroyable"), 20);
    // One of the 60 banner frames is already counted off when the first line of play is written.
    EXPECT_EQ(value(first, "showLevelFinish"), 59);
    EXPECT_EQ(value(first, "ball_x"), 50);
    EXPECT_EQ(value(first, "ball_y"), 50);
    EXPECT_EQ(value(first, "y_dir"), 1);
    // After 200 frames without steering no level has been finished and no life lost.
    EXPECT_EQ(value(trace.back(), "level"), 0);
    EXPECT_EQ(value(trace.back(), "lives"), 15);
}

TEST(Headless, FramesStopsAfterExactlyThatMany) {
    TempDir dir;
    dir.write("in.txt", "5 -\n1 A\n500 -\n");
    // The first two runs have no script and end by --frames alone. In the third the script is 506
    // frames long, so the limit of 150 must win over it.
    const std::pair<const char *, long> runs[] = {
        {"--headless --frames 1 --trace t.json", 1},
        {"--headless --frames 7 --trace t.json", 7},
        {"--headless --frames 150 --input in.txt --trace t.json", 150}};
    for (const auto &[args, want] : runs) {
        SCOPED_TRACE(args);
        GameRun r = runGame(dir, args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Frame> trace = support::readTrace(dir.file("t.json"));
        // Stops here on a wrong count, since the next line needs a last frame.
        ASSERT_EQ((long)trace.size(), want);
        EXPECT_EQ(value(trace.back(), "frame"), want);
    }
}

TEST(Headless, SameInputSameTraceAndTheRecordReplaysIt) {
    TempDir dir;
    // Steering during the level banner is not read; it still belongs to the record.
    dir.write("in.txt", "# steer about, then leave to the loader\n"
                        "5 -\n1 A\n10 LEFT\n80 -\n40 LEFT\n30 WRIGHT+WB\n2 START\n3 -\n"
                        "2 DOWN\n20 -\n1 Z\n");
    // This run writes the trace, the record and the kit log that the others are measured against.
    // The second run repeats the script, and the third plays the record in its place.
    ASSERT_EQ(runGame(dir, "--headless --input in.txt --trace a.json --record rec.txt "
                           "--kit-log a.txt")
                  .status,
              0);
    ASSERT_EQ(runGame(dir, "--headless --input in.txt --trace b.json").status, 0);
    ASSERT_EQ(runGame(dir, "--headless --input rec.txt --trace c.json --kit-log c.txt").status, 0);
    std::string a = dir.read("a.json");
    // The script adds up to 194 frames. Z on the last one leaves the game, and that frame writes
    // no trace line.
    EXPECT_EQ(lines(a).size(), 193u);
    EXPECT_EQ(a, dir.read("b.json"));
    EXPECT_EQ(a, dir.read("c.json"));
    EXPECT_EQ(dir.read("a.txt"), dir.read("c.txt")) << "the replay left another way";

    // The record holds the script's buttons frame for frame, runs joined.
    std::vector<std::string> rec = lines(dir.read("rec.txt"));
    ASSERT_FALSE(rec.empty());
    // Searching backwards from place 0 can only match there, so this asks whether the line starts
    // with '#'.
    EXPECT_EQ(rec[0].rfind("#", 0), 0u);
    // The steps of the script come back without its own comment. WRIGHT+WB returns as WB+WRIGHT
    // because the recorder puts the names in its own order. The final "1 Z" is in the record
    // although the trace has no line for it, and without it the replay could not leave the same
    // way.
    EXPECT_EQ(std::vector<std::string>(rec.begin() + 1, rec.end()),
              (std::vector<std::string>{"5 -", "1 A", "10 LEFT", "80 -", "40 LEFT", "30 WB+WRIGHT",
                                        "2 START", "3 -", "2 DOWN", "20 -", "1 Z"}));
}

// Height of a PNG picture, from its header.
long pngHeight(const std::string &png) {
    // The height ends at byte 24: 8 bytes of signature, 4 of length, 4 of chunk name, 4 of width,
    // 4 of height. Shorter data gives -1, which matches no expected height.
    if (png.size() < 24)
        return -1;
    long h = 0;
    // The highest byte comes first: 00 00 01 E0 gives 1 * 256 + 224 = 480. The cast matters where
    // char is signed, as E0 would otherwise become negative and set all the higher bits.
    for (int i = 20; i < 24; i++)
        h = h << 8 | (unsigned char)png[i];
    return h;
}

TEST(Headless, TvModeChangesThePictureNotTheGame) {
    TempDir dir;
    dir.write("in.txt", "5 -\n1 A\n10 LEFT\n80 -\n40 LEFT\n20 WRIGHT\n");
    const std::pair<const char *, long> modes[] = {{"ntsc", 480}, {"pal", 528}, {"mpal", 480}};
    std::string first;
    for (const auto &[tv, height] : modes) {
        SCOPED_TRACE(tv);
        // Each mode writes to the same two names, so both files are read before the next run
        // replaces them.
        std::string args = std::string("--headless --input in.txt --trace t.json --tv ") + tv +
                           " --screenshot 3:p.png";
        ASSERT_EQ(runGame(dir, args).status, 0);
        EXPECT_EQ(pngHeight(dir.read("p.png")), height);
        // Every speed is counted in frames: a 50 Hz run is the same game frame for frame.
        std::string trace = dir.read("t.json");
        // The ntsc run, first in the table, sets the trace that the pal and mpal runs must match
        // byte for byte.
        if (first.empty())
            first = trace;
        EXPECT_EQ(trace, first);
    }
}

// A headless run composes the picture only of a frame it writes (--screenshot) and mixes the
// sound only when it keeps it (--audio-out); --pictures composes every frame. Nothing else
// differs: trace, input record, print-out, and the picture of every frame written, from the
// first frame, whose building holds the start-up, to the last one of the replay.
TEST(Headless, UnwatchedPicturesAndUnheardSoundChangeNothingElse) {
    TempDir dir;
    const std::string replay = support::sourcePath("tests/replays/level0.txt");
    const int frames = support::scriptFrames(replay);
    // Frame 2000 is among the pictures asked for, so the replay has to reach beyond it.
    ASSERT_GT(frames, 2000);
    const std::string shots[] = {"1", "2", "63", "2000", std::to_string(frames)};
    // "plain" must stay first: the later runs are compared with its files and its print-out.
    const std::pair<const char *, const char *> runs[] = {
        {"plain", ""}, {"pictures", " --pictures"}, {"sound", " --audio-out played.wav"}};
    std::string out;
    for (const auto &[name, extra] : runs) {
        SCOPED_TRACE(name);
        const std::string n = name;
        // The command passes through a shell, so the path is quoted in case it holds blanks or
        // other special characters. The output names begin with the name of the run, which keeps
        // the files of all three side by side.
        std::string args = "--headless --input " + support::shellQuoted(replay) +
                           " --card-dir card --trace " + n + ".json --record " + n + ".txt" + extra;
        for (const std::string &f : shots)
            args += " --screenshot " + f + ":" + n + "-" + f + ".png";
        GameRun r = runGame(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        // One line for each frame of the replay shows that the run went to its end and did not
        // leave early.
        EXPECT_EQ(lines(dir.read(n + ".json")).size(), (size_t)frames);
        // Nothing exists to compare with yet, so this run only keeps its print-out.
        if (n == "plain") {
            out = r.out;
            continue;
        }
        EXPECT_EQ(r.out, out);
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
        // traces; the same holds for the record and the pictures.
        EXPECT_TRUE(dir.read(n + ".json") == dir.read("plain.json")) << "the trace differs";
        EXPECT_TRUE(dir.read(n + ".txt") == dir.read("plain.txt")) << "the record differs";
        for (const std::string &f : shots) {
            const std::string png = dir.read(n + "-" + f + ".png");
            // Two empty pictures would be equal as well, so the comparison alone would not prove
            // that one was written.
            EXPECT_FALSE(png.empty()) << "frame " << f;
            EXPECT_TRUE(png == dir.read("plain-" + f + ".png")) << "frame " << f << " differs";
        }
    }
}

TEST(Headless, PicturesIsASwitchThatHelpLists) {
    TempDir dir;
    EXPECT_NE(runGame(dir, "--help").out.find("--pictures"), std::string::npos);
    // Even "=1" is refused, because a switch is either given or not; the status is 2 as for other
    // bad command lines.
    GameRun r = runGame(dir, "--headless --frames 2 --pictures=1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--pictures takes no value"), std::string::npos) << r.err;
}

} // namespace
