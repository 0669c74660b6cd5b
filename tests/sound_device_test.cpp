// The game with a sound device: SDL's disk driver stands in for the speakers, and its file
// holds what the device played. Also run under ThreadSanitizer: the audio interrupt then
// runs on SDL's thread beside the mixer.
#include "support/bytes.h"
#include "support/gamerun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A run's exit status and print-out, and the sample values the device played.
struct DeviceRun : support::GameRun {
    std::vector<int16_t> played;
};

// Runs the game for FRAMES frames with SDL's video driver that shows nothing (no OpenGL behind
// it) and the audio driver DRIVER.
DeviceRun runWithDevice(const std::string &driver, int frames) {
    support::TempDir dir;
    support::GameRun run =
        support::runGame(dir, "--frames " + std::to_string(frames) + " --card-dir card",
                         {{"SDL_VIDEODRIVER", "dummy"},
                          {"SDL_AUDIODRIVER", driver},
                          {"SDL_DISKAUDIOFILE", "played.raw"}});
    return DeviceRun{run, support::samples16(dir.read("played.raw"))};
}

TEST(SoundDevice, PlaysTheMusicWhileTheGameRuns) {
    DeviceRun r = runWithDevice("disk", 90);
    ASSERT_EQ(r.status, 0) << r.err;
    // 1.5 s of game; the device asks for 1024 sample frames at a time, in real time.
    size_t frames = r.played.size() / 2;
    EXPECT_GT(frames, 48000u) << "the device played less than a second";
    EXPECT_LT(frames, 48000u * 4);
    long loud = 0;
    for (int16_t v : r.played)
        loud += std::abs(v) > 300;
    EXPECT_GT(loud, (long)r.played.size() / 4) << "the music is hardly heard";
}

TEST(SoundDevice, NoDeviceSaysSoAndThePlayGoesOn) {
    DeviceRun r = runWithDevice("nosuchdriver", 30);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("quenora: no sound device ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("): the game plays silently\n"), std::string::npos) << r.err;
}

} // namespace
