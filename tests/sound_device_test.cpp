// The game with a sound device: SDL's disk driver stands in for the speakers, and its file
// holds what the device played. Also run under ThreadSanitizer: the audio interrupt then
// runs on SDL's thread beside the mixer.
#include "support/bytes.h"
#include "support/gamerun.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// it) and the audio driver DRIVER; ARGS are added to the command line.
DeviceRun runWithDevice(const std::string &driver, int frames, const std::string &args = "") {
    support::TempDir dir;
    support::GameRun run =
        support::runGame(dir, "--frames " + std::to_string(frames) + " --card-dir card " + args,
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

// At every speed the sound device, not the frame clock, paces the sound: the title's music
// plays on without a block repeated or left out when frames come at half their rate. From the
// music's second block on (the device plays the first while the game still loads), what the
// device played is the music as a headless run's frame clock plays it, sample for sample, but
// for the last block, which the device may play again as the game leaves.
TEST(SoundDevice, PlaysTheMusicWholeAtEverySpeed) {
    support::TempDir dir;
    support::GameRun headless =
        support::runGame(dir, "--headless --frames 600 --card-dir card --audio-out music.wav");
    ASSERT_EQ(headless.status, 0) << headless.err;
    const std::vector<int16_t> music = support::samples16(dir.read("music.wav"), 44);
    const size_t block = 2 * 1248; // the mixer's blocks, in samples
    ASSERT_GT(music.size(), 4 * block);
    const auto second = music.begin() + block;
    for (int speed : {50, 100}) {
        SCOPED_TRACE(speed);
        DeviceRun r = runWithDevice("disk", 90 * speed / 100, "--speed " + std::to_string(speed));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<int16_t> &played = r.played;
        auto from = std::search(played.begin(), played.end(), second, second + (long)block);
        ASSERT_NE(from, played.end()) << "the music's second block never played";
        const size_t compared = (size_t)(played.end() - from) - block;
        ASSERT_GT(compared, 2 * 48000u) << "the device played less than a second of music";
        ASSERT_LT(compared, music.size() - block);
        const auto differ = std::mismatch(from, from + (long)compared, second);
        EXPECT_EQ(differ.first, from + (long)compared)
            << "the device's sound leaves the music at sample frame "
            << (differ.second - music.begin()) / 2;
    }
}

TEST(SoundDevice, NoDeviceSaysSoAndThePlayGoesOn) {
    DeviceRun r = runWithDevice("nosuchdriver", 30);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("quenora: no sound device ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("): the game plays silently\n"), std::string::npos) << r.err;
}

} // namespace
