// What the desktop sees of the game besides its window: the window icon built into the program,
// the manual page, whose options must be those --help prints, and the game's speeds.
#include "desktop/windowicon.h"
#include "host/options.h"
#include "support/gamerun.h"
#include "support/golden.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

using namespace support;

TEST(WindowIcon, IsTheCommittedIconAsArgb) {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(kitWindowIcon(width, height, pixels));
    Picture committed;
    ASSERT_TRUE(readPng(sourcePath("dist/icons/quenora-64.png"), committed));
    ASSERT_EQ(width, committed.width);
    ASSERT_EQ(height, committed.height);
    ASSERT_EQ(pixels.size(), size_t(width) * height);

    // The corners are see-through; the opaque pixels, most of the icon, carry the committed
    // colours in the red, green and blue bytes.
    EXPECT_EQ(pixels.front() >> 24, 0u);
    EXPECT_EQ(pixels.back() >> 24, 0u);
    size_t opaque = 0, wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] >> 24 != 0xFF)
            continue;
        ++opaque;
        const uint8_t *rgb = &committed.rgb[i * 3];
        wrong += (pixels[i] & 0xFFFFFF) != (uint32_t(rgb[0]) << 16 | rgb[1] << 8 | rgb[2]);
    }
    EXPECT_GT(opaque, pixels.size() / 2);
    EXPECT_EQ(wrong, 0u);
}

namespace {

// The text a reader sees of roff input: font changes and zero-width marks dropped, escaped
// minus signs and backslashes as typed.
std::string roffText(const std::string &roff) {
    std::string text;
    for (size_t i = 0; i < roff.size(); ++i) {
        if (roff[i] != '\\' || i + 1 == roff.size()) {
            text += roff[i];
            continue;
        }
        const char c = roff[++i];
        if (c == 'f')
            ++i; // \fB, \fI, \fR
        else if (c == '-')
            text += '-';
        else if (c == 'e')
            text += '\\';
        else if (c != '&' && c != '%')
            text += std::string("\\") + c;
    }
    return text;
}

// What the shell command prints on both outputs, and whether it exited with 0.
bool runCommand(const std::string &command, std::string &output) {
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(ManPage, ListsTheOptionsOfHelpInTheirOrder) {
    TempDir dir;
    const GameRun help = runGame(dir, "--help");
    ASSERT_EQ(help.status, 0) << help.err;
    const std::string page = readFile(QUENORA_MANPAGE);
    const size_t options = page.find("\n.SH OPTIONS\n");
    ASSERT_NE(options, std::string::npos) << "no OPTIONS section in " << QUENORA_MANPAGE;
    const size_t next = page.find("\n.SH ", options + 1);

    const struct {
        const char *what;
        std::string text;
    } documents[] = {
        {"--help", help.out},
        {"the manual page's OPTIONS", roffText(page.substr(options, next - options))},
    };
    for (const auto &doc : documents) {
        size_t at = 0;
        for (size_t i = 0; i < hostOptionCount; ++i) {
            const HostOptionInfo &o = hostOptionTable[i];
            const std::string help = o.help;
            for (const std::string &word : {std::string(o.shortName ? o.shortName : ""),
                                            std::string(o.name), help.substr(0, help.find('\n'))}) {
                if (word.empty())
                    continue;
                const size_t found = doc.text.find(word, at);
                ASSERT_NE(found, std::string::npos)
                    << doc.what << " lacks \"" << word << "\" in its place after " << o.name
                    << "'s predecessors:\n"
                    << doc.text;
                at = found + word.size();
            }
        }
    }
}

TEST(ManPage, RendersWithoutWarnings) {
    std::string which;
    if (!runCommand("command -v groff", which))
        GTEST_SKIP() << "no groff here to render the manual page";
    std::string warnings;
    EXPECT_TRUE(runCommand("groff -man -Tutf8 -ww -z " + shellQuoted(QUENORA_MANPAGE), warnings));
    EXPECT_EQ(warnings, "");
}

// The speeds change how often frames come, never what happens in them: a window's run of the
// same input gives the same trace at 100, 75 and 50 per cent.
TEST(Speed, KeepsTheTraceFrameForFrame) {
    TempDir dir;
    const std::string replay = shellQuoted(sourcePath("tests/replays/level0.txt"));
    std::string traces[3];
    int i = 0;
    for (int speed : kGameSpeeds) {
        SCOPED_TRACE(speed);
        GameRun r =
            runGame(dir,
                    "--frames 100 --card-dir card --input " + replay + " --speed " +
                        std::to_string(speed) + " --trace trace.json",
                    {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, testClock});
        ASSERT_EQ(r.status, 0) << r.err;
        traces[i++] = dir.read("trace.json");
    }
    EXPECT_NE(traces[0].find("\"frame\":100,"), std::string::npos);
    EXPECT_NE(traces[0].find("\"title\":0,"), std::string::npos) << "the replay plays no level";
    EXPECT_EQ(traces[1], traces[0]);
    EXPECT_EQ(traces[2], traces[0]);
}
