// Golden pictures of the whole game on screen, taken by the headless runner. Set
// QUENORA_UPDATE_GOLDEN=1 to rewrite them (only on purpose, saying why in the commit).
#include "trace_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string goldenDir = std::string(QUENORA_SOURCE_DIR) + "/tests/golden/";

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool readPng(const std::string &path, Picture &pic) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    pic.width = image.width;
    pic.height = image.height;
    pic.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr) != 0;
}

std::string tempDir() {
    char tmpl[] = "/tmp/quenora-screens-XXXXXX";
    return mkdtemp(tmpl) ? tmpl : "/tmp";
}

using trace::Frame;
using trace::readTrace;

int run(const std::string &dir, const std::string &script, const std::string &extra) {
    std::ofstream(dir + "/in.txt") << script;
    std::string cmd = std::string(QUENORA_BINARY) + " --headless --input " + dir + "/in.txt" +
                      " --card-dir " + dir + "/card --host-dir " + QUENORA_FIXTURES + "/screens " +
                      extra + " > " + dir + "/out.txt 2>&1";
    return std::system(cmd.c_str());
}

// The first frame (from 1) for which the condition holds, or 0.
template <typename Pred> long firstFrame(const std::vector<Frame> &frames, Pred pred) {
    for (const Frame &f : frames)
        if (pred(f))
            return f.at("frame");
    return 0;
}

void compareWithGolden(const std::string &shot, const std::string &name) {
    Picture got, want;
    ASSERT_TRUE(readPng(shot, got)) << "no screenshot for " << name;
    std::string golden = goldenDir + name + ".png";
    if (std::getenv("QUENORA_UPDATE_GOLDEN")) {
        std::ifstream src(shot, std::ios::binary);
        std::ofstream(golden, std::ios::binary) << src.rdbuf();
        return;
    }
    ASSERT_TRUE(readPng(golden, want)) << "missing golden " << golden;
    ASSERT_EQ(got.width, want.width) << name;
    ASSERT_EQ(got.height, want.height) << name;
    size_t differing = 0;
    for (size_t i = 0; i < got.rgb.size(); i += 3)
        if (got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] ||
            got.rgb[i + 2] != want.rgb[i + 2])
            differing++;
    EXPECT_EQ(differing, 0u) << name << ": pixels differ from " << golden;
}

TEST(Screens, GameViewsMatchTheirGoldenPictures) {
    std::string dir = tempDir();
    // One red block below the start: the level is cleared at once, then the game goes on
    // with level 0 (there is no level 101), where START pauses it.
    std::string script = "2 -\n1 A\n300 -\n1 START\n5 -\n";
    ASSERT_EQ(run(dir, script, "--level 100 --trace " + dir + "/trace.json"), 0);
    std::vector<Frame> frames = readTrace(dir + "/trace.json");
    ASSERT_FALSE(frames.empty());

    std::map<std::string, long> views;
    views["title"] = 2;
    views["banner"] = firstFrame(frames, [](const Frame &f) { return f.at("title") == 0; });
    views["playing"] = firstFrame(frames,
                                  [](const Frame &f) {
                                      return f.at("title") == 0 && f.at("showLevelFinish") == 0;
                                  }) +
                       10;
    views["level_complete"] =
        firstFrame(frames, [](const Frame &f) { return f.at("showLevelFinish") == 100; });
    views["paused"] = firstFrame(frames, [](const Frame &f) { return f.at("pause") == 1; }) + 2;
    std::string shots;
    for (const auto &v : views) {
        ASSERT_GT(v.second, 0) << v.first << " never shown";
        shots += " --screenshot " + std::to_string(v.second) + ":" + dir + "/" + v.first + ".png";
    }
    ASSERT_EQ(run(dir, script, "--level 100" + shots), 0);
    for (const auto &v : views)
        compareWithGolden(dir + "/" + v.first + ".png", v.first);

    // The credits view: down to "Credits", A.
    ASSERT_EQ(run(dir, "2 -\n1 DOWN\n1 -\n1 A\n6 -\n", "--screenshot 9:" + dir + "/credits.png"),
              0);
    compareWithGolden(dir + "/credits.png", "credits");

    // PAL: the same playing view in 528 lines, cells 22 x 26.
    ASSERT_EQ(run(dir, script,
                  "--tv pal --level 100 --screenshot " + std::to_string(views["playing"]) + ":" +
                      dir + "/playing_pal.png"),
              0);
    compareWithGolden(dir + "/playing_pal.png", "playing_pal");
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
