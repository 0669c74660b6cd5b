// The game with a sound device: SDL's disk driver stands in for the speakers, and its file
// holds what the device played. Also run under ThreadSanitizer: the audio interrupt then
// runs on SDL's thread beside the mixer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DeviceRun {
    int status = -1;
    std::string err;
    std::vector<int16_t> played;
};

// Runs the game for FRAMES frames with SDL's video driver that shows nothing (no OpenGL behind
// it) and the audio driver DRIVER.
DeviceRun runWithDevice(const std::string &driver, int frames) {
    char tmpl[] = "/tmp/quenora-device-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    std::string cmd = "cd '" + dir.string() +
                      "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=" + driver +
                      " SDL_DISKAUDIOFILE=played.raw '" QUENORA_BINARY "' --frames " +
                      std::to_string(frames) + " --card-dir card >out.txt 2>err.txt";
    int rc = std::system(cmd.c_str());
    DeviceRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    std::ifstream err(dir / "err.txt");
    r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::ifstream raw(dir / "played.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(raw)),
                            std::istreambuf_iterator<char>());
    r.played.resize(bytes.size() / 2);
    for (size_t i = 0; i < r.played.size(); i++)
        r.played[i] = (int16_t)(uint16_t)((uint8_t)bytes[2 * i] | (uint8_t)bytes[2 * i + 1] << 8);
    fs::remove_all(dir);
    return r;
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
