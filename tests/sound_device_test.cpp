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
// it) and the audio driver DRIVER; ARGS are added to the command line, and SETTINGS is the
// settings file's text. The frames come in real time, as the device plays, unless ENV (added to
// the run's) puts them on the test clock.
DeviceRun runWithDevice(const std::string &driver, int frames, const std::string &args = "",
                        const std::string &settings = "", const support::Env &env = {}) {
    support::TempDir dir;
    dir.write("settings.conf", settings);
    support::Env all = {{"SDL_VIDEODRIVER", "dummy"},
                        {"SDL_AUDIODRIVER", driver},
                        {"SDL_DISKAUDIOFILE", "played.raw"}};
    all.insert(all.end(), env.begin(), env.end());
    support::GameRun run = support::runGame(dir,
                                            "--frames " + std::to_string(frames) +
                                                " --card-dir card --settings settings.conf " + args,
                                            all);
    return DeviceRun{run, support::samples16(dir.read("played.raw"))};
}

// The one run on the machine's clock: SDL's own device, on its own thread, plays the game's
// music as the game runs.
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

// The sound the title's music makes in a headless run: the game's own mix on the frame clock.
std::vector<int16_t> headlessMusic() {
    support::TempDir dir;
    support::GameRun run =
        support::runGame(dir, "--headless --frames 600 --card-dir card --audio-out music.wav");
    EXPECT_EQ(run.status, 0) << run.err;
    return support::samples16(dir.read("music.wav"), 44);
}

// How the device played the music's blocks (the DMA plays whole blocks of 1248 sample frames):
// the number of the block of MUSIC that each block of PLAYED is, -1 for one that is none, from
// the music's second block on (the device plays the first, and silence, while the game loads).
// Empty when the second never played.
std::vector<long> blocksPlayed(const std::vector<int16_t> &played,
                               const std::vector<int16_t> &music) {
    const long block = 2 * 1248;
    std::vector<long> order;
    if ((long)music.size() < 2 * block)
        return order;
    auto at =
        std::search(played.begin(), played.end(), music.begin() + block, music.begin() + 2 * block);
    for (; played.end() - at >= block; at += block) {
        long found = -1;
        for (long k = 1; (k + 1) * block <= (long)music.size() && found < 0; k++)
            if (std::equal(at, at + block, music.begin() + k * block))
                found = k;
        order.push_back(found);
    }
    return order;
}

// Where a block of ORDER is not the one after the block before it: a block played again or one
// left out. The device's last block may be the one before again, as the game leaves.
size_t breaks(const std::vector<long> &order) {
    size_t count = 0;
    for (size_t i = 1; i + 1 < order.size(); i++)
        count += order[i] < 0 || order[i] != order[i - 1] + 1;
    return count;
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENORA_UNDER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUENORA_UNDER_TSAN 1
#endif

// Whether the music played block after block, as a player hears it: a machine busy with other
// work may hold the game back past a block now and then, but a mixer that falls behind plays
// blocks again all the time (at 50 per cent, about one in three). Under ThreadSanitizer the
// game runs many times slower than the device, so only the run itself is checked there.
void expectWhole(const std::vector<long> &order) {
    const size_t broken = breaks(order);
#ifndef QUENORA_UNDER_TSAN
    EXPECT_LE(broken, order.size() / 10) << ::testing::PrintToString(order);
#else
    (void)broken;
#endif
}

// At every speed the sound device, not the frame clock, paces the sound: the title's music
// plays on, block after block, when frames come at half their rate. 1.7 s of frames at each
// speed, about 60 blocks, on the test clock: the device takes its blocks at its own pace as the
// clock reaches them, between the frames, as it would in real time.
TEST(SoundDevice, PlaysTheMusicWholeAtEverySpeed) {
    const std::vector<int16_t> music = headlessMusic();
    for (int speed : {50, 100}) {
        SCOPED_TRACE(speed);
        DeviceRun r = runWithDevice("disk", 100 * speed / 100, "--speed " + std::to_string(speed),
                                    "", {support::testClock});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<long> order = blocksPlayed(r.played, music);
        ASSERT_GT(order.size(), 40u) << "the device played less than a second of music";
        expectWhole(order);
    }
}

// The player's music volume and mono change what the device plays, and only that: the device
// plays the headless run's music (the game's own mix) scaled, or with both channels at their
// average, sample for sample.
TEST(SoundDevice, PlaysTheMusicAtThePlayersVolumeAndInMono) {
    const std::vector<int16_t> music = headlessMusic();
    const struct {
        const char *settings;
        std::function<void(int16_t &left, int16_t &right)> heard;
    } cases[] = {
        {"music-volume = 40\n",
         [](int16_t &l, int16_t &r) {
             l = (int16_t)(l * 40 / 100);
             r = (int16_t)(r * 40 / 100);
         }},
        {"mono = yes\n", [](int16_t &l, int16_t &r) { l = r = (int16_t)((l + r) / 2); }},
        {"effects-volume = 0\n", [](int16_t &, int16_t &) {}}, // the title plays no effect
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        std::vector<int16_t> heard = music;
        for (size_t i = 0; i + 1 < heard.size(); i += 2)
            c.heard(heard[i], heard[i + 1]);
        DeviceRun r = runWithDevice("disk", 60, "", c.settings, {support::testClock});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<long> order = blocksPlayed(r.played, heard);
        ASSERT_GT(order.size(), 20u) << "the music never played as it should be heard";
        expectWhole(order);
    }
}

TEST(SoundDevice, NoDeviceSaysSoAndThePlayGoesOn) {
    DeviceRun r = runWithDevice("nosuchdriver", 30, "", "", {support::testClock});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("quenora: no sound device ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("): the game plays silently\n"), std::string::npos) << r.err;
}

} // namespace
