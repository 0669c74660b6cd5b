// Helpers shared by the tests of the rules of play: hand-made level files, runs of the
// headless game with an input script, and the frame trace they leave.
#pragma once

#include "audio/audio.h"
#include "game/board.h"
#include "game/levelformat.h"
#include "game/playrules.h"
#include "kit/host.h"
#include "trace_support.h"
#include "wii/gamecubegraphic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace rules {

// A level file in the game's format: eight little-endian words, then the cells column by
// column.
struct LevelFile {
    int width, height; // columns and rows
    int startX, startY, colour, direction;
    std::vector<uint8_t> cells;

    LevelFile(int w, int h, int x = 50, int y = 50, int c = 0, int dir = 1)
        : width(w), height(h), startX(x), startY(y), colour(c), direction(dir),
          cells((size_t)(w * h), 0) {}

    LevelFile &set(int x, int y, int code) {
        cells[(size_t)levelformat::cellIndex(x, y, height)] = (uint8_t)code;
        return *this;
    }

    // Writes DIR/levels/levelNR.
    void write(const std::string &dir, int nr) const {
        mkdir((dir + "/levels").c_str(), 0755);
        std::ofstream f(dir + "/levels/level" + std::to_string(nr), std::ios::binary);
        const int32_t words[levelformat::kHeaderWords] = {width - 1, height - 1, startX, startY,
                                                          colour,    direction,  0,      0};
        for (int32_t w : words)
            for (int i = 0; i < 4; i++)
                f.put((char)(((uint32_t)w >> (8 * i)) & 0xff));
        f.write((const char *)cells.data(), (std::streamsize)cells.size());
    }
};

inline std::string makeTempDir() {
    char tmpl[] = "/tmp/quenora-rules-XXXXXX";
    const char *d = mkdtemp(tmpl);
    return d ? d : "";
}

inline void removeDir(const std::string &dir) {
    if (dir.rfind("/tmp/quenora-rules-", 0) == 0)
        std::system(("rm -rf '" + dir + "'").c_str());
}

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

using trace::Frame;
using trace::readTrace;

struct Run {
    int status = -1;
    std::vector<Frame> frames; // frames[k - 1] is frame k
};

// Runs the game headless for the given number of frames with the input script (a file),
// starting on LEVEL, names under "host:" opened in HOSTDIR.
inline Run runGame(const std::string &scriptPath, int frames, int level = 0,
                   const std::string &hostDir = "") {
    std::string dir = makeTempDir();
    std::string cmd = std::string(QUENORA_BINARY) + " --headless --input '" + scriptPath +
                      "' --trace " + dir + "/trace.json --frames " + std::to_string(frames) +
                      " --level " + std::to_string(level);
    if (!hostDir.empty())
        cmd += " --host-dir '" + hostDir + "'";
    cmd += " > " + dir + "/out.txt 2>&1";
    Run r;
    r.status = std::system(cmd.c_str());
    r.frames = readTrace(dir + "/trace.json");
    removeDir(dir);
    return r;
}

// Frames to the first one the ball moves in: two title frames, "1 Player" chosen with A on
// frame 3, which is also the first of the 60 banner frames; the ball moves from frame 63.
const int firstPlayFrame = 3 + playrules::kBannerAtStart;
inline std::string startScript() {
    return "2 -\n1 A\n59 -\n";
}

// The first frame at or after FROM whose KEY has VALUE, or 0.
inline int firstFrame(const std::vector<Frame> &frames, const char *key, long value, int from = 1) {
    for (int k = from; k <= (int)frames.size(); k++)
        if (frames[(size_t)k - 1].at(key) == value)
            return k;
    return 0;
}

// Checks the frames after F, the frame that destroyed the last destroyable block of LEVEL:
// the zip's frames, the last of which loads NEXTLEVEL, then the banner, and then play with
// LIVES and DESTROYED on the counters.
inline void expectFinishedLevelCourse(const std::vector<Frame> &frames, int f, int level,
                                      int nextLevel, int lives, int destroyed) {
    const int zip = playrules::kZipFrames, banner = playrules::kBannerAfterLevel;
    ASSERT_GE((int)frames.size(), f + zip + banner + 1);
    auto at = [&](int k) -> const Frame & { return frames[(size_t)k - 1]; };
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
    const Frame &loaded = at(f + zip);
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
