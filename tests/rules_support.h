// Helpers shared by the tests of the rules of play: a board in this process, runs of the
// headless game with an input script, and the course of a finished level in the trace.
#pragma once

#include "audio/audio.h"
#include "game/board.h"
#include "game/playrules.h"
#include "host/testing.h"
#include "support/gamerun.h"
#include "support/tempdir.h"
#include "support/trace.h"
#include "wii/gamecubegraphic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace rules {

// Prepares this process for Board and Ball: a headless run with graphics and the board's
// resources, names under "host:" opened in HOSTDIR.
inline void startHeadlessGame(const std::string &hostDir) {
    HOST_StartHeadlessForTest();
    if (!vmode)
        gamecubeInitGraphic();
    if (!Board::getFont())
        Board::initialize();
    HOST_SetHostDir(hostDir);
}

// Takes the queued effects in order and empties the queue.
inline std::vector<sound_t *> takeEffects() {
    std::vector<sound_t *> taken;
    while (played_effects) {
        play_t *next = played_effects->next;
        taken.push_back(played_effects->effect);
        std::free(played_effects);
        played_effects = next;
    }
    return taken;
}

// A run's exit status and print-out, and its trace.
struct Run : support::GameRun {
    std::vector<support::Frame> frames; // frames[k - 1] is frame k
};

// Runs the game headless for the given number of frames with the input script (a file),
// starting on LEVEL, names under "host:" opened in HOSTDIR.
inline Run playScript(const std::string &scriptPath, int frames, int level = 0,
                      const std::string &hostDir = "") {
    support::TempDir dir;
    std::string args = "--headless --input " + support::shellQuoted(scriptPath) +
                       " --trace trace.json --frames " + std::to_string(frames) + " --level " +
                       std::to_string(level);
    if (!hostDir.empty())
        args += " --host-dir " + support::shellQuoted(hostDir);
    support::GameRun run = support::runGame(dir, args);
    return Run{run, support::readTrace(dir.file("trace.json"))};
}

// Frames to the first one the ball moves in: two title frames, "1 Player" chosen with A on
// frame 3, which is also the first of the 60 banner frames; the ball moves from frame 63.
const int firstPlayFrame = 3 + playrules::kBannerAtStart;
inline std::string startScript() {
    return "2 -\n1 A\n59 -\n";
}

// Checks the frames after F, the frame that destroyed the last destroyable block of LEVEL:
// the zip's frames, the last of which loads NEXTLEVEL, then the banner, and then play with
// LIVES and DESTROYED on the counters.
inline void expectFinishedLevelCourse(const std::vector<support::Frame> &frames, int f, int level,
                                      int nextLevel, int lives, int destroyed) {
    const int zip = playrules::kZipFrames, banner = playrules::kBannerAfterLevel;
    ASSERT_GE((int)frames.size(), f + zip + banner + 1);
    auto at = [&](int k) -> const support::Frame & { return frames[(size_t)k - 1]; };
    EXPECT_EQ(at(f).at("destroyable"), 0);
    EXPECT_EQ(at(f).at("ziping"), 0) << "the zip starts after the frame is shown";
    EXPECT_EQ(at(f).at("loadNext"), 0);
    for (int k = f + 1; k < f + zip; k++) {
        SCOPED_TRACE("zip frame " + std::to_string(k - f));
        EXPECT_EQ(at(k).at("ziping"), 1);
        EXPECT_EQ(at(k).at("loadNext"), 1);
        EXPECT_EQ(at(k).at("level"), level);
        EXPECT_EQ(at(k).at("showLevelFinish"), 0);
    }
    EXPECT_NE(at(f + zip - 1).at("ball_y"), at(f).at("ball_y")) << "the ball moves while it zips";
    const support::Frame &loaded = at(f + zip);
    EXPECT_EQ(loaded.at("ziping"), 0) << "the last zip frame ends it";
    EXPECT_EQ(loaded.at("loadNext"), 0);
    EXPECT_EQ(loaded.at("level"), nextLevel);
    EXPECT_EQ(loaded.at("showLevelFinish"), banner);
    EXPECT_GT(loaded.at("destroyable"), 0) << "a level with nothing to destroy is skipped";
    for (int k = f + zip; k <= f + zip + banner + 1; k++) {
        SCOPED_TRACE("frame " + std::to_string(k - f) + " after the last block");
        EXPECT_EQ(at(k).at("lives"), lives);
        EXPECT_EQ(at(k).at("destroyedBlocks"), destroyed);
        EXPECT_EQ(at(k).at("level"), nextLevel);
        EXPECT_EQ(at(k).at("ziping"), 0);
        EXPECT_EQ(at(k).at("loadNext"), 0);
        if (k > f + zip && k <= f + zip + banner) {
            EXPECT_EQ(at(k).at("showLevelFinish"), f + zip + banner - k);
            EXPECT_EQ(at(k).at("ball_y"), loaded.at("ball_y")) << "the banner freezes the ball";
        }
    }
    EXPECT_NE(at(f + zip + banner + 1).at("ball_y"), loaded.at("ball_y"))
        << "play goes on after the banner";
}

} // namespace rules
