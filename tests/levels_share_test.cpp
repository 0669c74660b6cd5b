// Level codes, the level commands of the command line, and players' own levels: a code carries a
// level file exactly; the game plays a code's level as it plays that file as a level of its own;
// a player's levels are found in the host folder, then the data folder.
#include "game/levelsource.h"
#include "host/options.h"
#include "levels/levelfile.h"
#include "levels/sharecode.h"
#include "levels/source.h"
#include "support/gamerun.h"
#include "support/levelfile.h"
#include "support/trace.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

using support::GameRun;
using support::runGame;
using support::TempDir;

namespace {

std::vector<uint8_t> builtInLevel(int nr) {
    std::ifstream in(std::string(QUENORA_SOURCE_DIR) + "/" + levelsource::levelFileName(nr),
                     std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string deflated(const std::vector<uint8_t> &bytes) {
    // compressBound gives the largest size the result can have, so the buffer is big enough for
    // compress2. The call then sets size to the bytes really written, and the buffer is cut down
    // to that.
    uLongf size = compressBound((uLong)bytes.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, bytes.data(), (uLong)bytes.size(), 9);
    out.resize(size);
    return std::string(out.begin(), out.end());
}

std::vector<uint8_t> bytesOf(const support::LevelFile &level) {
    const std::string bytes = level.bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// BYTES deflated as a zlib stream that needs DICTIONARY, preset, to inflate.
std::string deflatedWithDictionary(const std::vector<uint8_t> &bytes,
                                   const std::string &dictionary) {
    z_stream z{};
    deflateInit(&z, 9);
    deflateSetDictionary(&z, (const Bytef *)dictionary.data(), (uInt)dictionary.size());
    std::vector<uint8_t> out(deflateBound(&z, (uLong)bytes.size()));
    z.next_in = const_cast<Bytef *>(bytes.data());
    z.avail_in = (uInt)bytes.size();
    z.next_out = out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return std::string(out.begin(), out.end());
}

// The code of raw deflated bytes, whatever they hold.
std::string codeOfDeflated(const std::string &z) {
    // Wraps the bytes with no look at what they hold, so a test can put a broken stream behind a
    // correct prefix and correct letters and get past the decoder's first checks.
    return levels::kShareCodePrefix + levels::toBase64Url(std::vector<uint8_t>(z.begin(), z.end()));
}

} // namespace

TEST(ShareCode, CarriesEveryBuiltInLevelByteForByte) {
    for (int nr = 0; nr <= 33; nr++) {
        const std::vector<uint8_t> file = builtInLevel(nr);
        ASSERT_FALSE(file.empty()) << nr;
        const std::string code = levels::encodeShareCode(file);
        EXPECT_EQ(code.rfind(levels::kShareCodePrefix, 0), 0u) << nr;
        EXPECT_LT(code.size(), 300u) << "level " << nr << " should make a short code";
        // The search starts after the prefix: sizeof counts the closing zero of the array, hence
        // the minus one. With the three characters of "Q1-" it starts at index 3. No "=" is among
        // the letters, so a code is never padded.
        EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-_",
                                         sizeof levels::kShareCodePrefix - 1),
                  std::string::npos)
            << "a code goes into a link as it is";
        std::vector<uint8_t> back;
        std::string error;
        // Blanks before the code and a line end after it must not matter, as they easily come
        // along when a code is copied.
        ASSERT_TRUE(levels::decodeShareCode("  " + code + "\r\n", back, error)) << error;
        EXPECT_EQ(back, file) << nr;
        EXPECT_EQ(levels::fileProblem(back), "") << nr;
    }
}

TEST(ShareCode, WhatIsNotACodeIsNamedInOneLine) {
    const std::string good = levels::encodeShareCode(builtInLevel(3));
    std::string flipped = good;
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    std::string noEnd = codeOfDeflated(deflated(builtInLevel(3)).substr(0, 40));
    // A bomb: a megabyte of zeros deflates to about a kilobyte.
    const std::string bomb = codeOfDeflated(deflated(std::vector<uint8_t>(1 << 20, 0)));
    const struct {
        std::string code;
        const char *says;
    } cases[] = {
        {"", "does not start with"},
        {"Q2-" + good.substr(3), "does not start with"},
        {good.substr(0, 10) + "*" + good.substr(11), "letter 11 is not one of a code's"},
        {good + "=", "is not one of a code's"},
        {good.substr(0, good.size() - 1), ""}, // cut short: a letter or the stream is missing
        {flipped, ""},
        {noEnd, "cut short"},
        {codeOfDeflated(deflatedWithDictionary(builtInLevel(3), "[....]")),
         "its data needs a preset dictionary, which a level code never has"},
        {codeOfDeflated(deflated(builtInLevel(3)).substr(0, 2)), "cut short"}, // the header alone
        {codeOfDeflated(deflated(builtInLevel(3)) + "xy"), "bytes after its end"},
        {bomb, "more than the largest level file"},
        {std::string(levels::kShareCodePrefix) + std::string(5000, 'A'), "longer than 4096"},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> file{1, 2, 3};
        std::string error;
        EXPECT_FALSE(levels::decodeShareCode(c.code, file, error)) << c.code;
        EXPECT_EQ(error.rfind("not a level code: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(file, (std::vector<uint8_t>{1, 2, 3})) << "a refused code leaves the file be";
    }
}

// What the editor pastes and opens from a code: a code alone, in a link or in a sentence, read
// with every check of a level file, so that what it gives always fits the grid array.
TEST(ShareCode, ALevelOfACodeIsOneTheGamePlays) {
    const std::vector<uint8_t> level3 = builtInLevel(3);
    const std::string good = levels::encodeShareCode(level3);
    const std::string wide =
        support::levelBytes({2147483646, 0, 0, 0, 0, 1, 0, 0}, std::vector<uint8_t>(320, 0));
    const struct {
        std::string text;
        const char *says; // "" for a level read
    } cases[] = {
        {good, ""},
        {"https://example.org/quenora.html#play=" + good, ""},
        {"try this one: " + good + "! It is hard.", ""},
        // As a chat or a mail passes a link on: a bracket and a full stop after it, the code
        // wrapped onto lines, words after it with only a blank between.
        {"(https://example.org/quenora.html#play=" + good + ").", ""},
        {"#play=" + good.substr(0, 40) + "\r\n    " + good.substr(40, 20) + "\n" + good.substr(60),
         ""},
        {good.substr(0, 50) + " " + good.substr(50) + " is a hard one", ""},
        {good.substr(0, 50) + "\n" + good.substr(51) + " is a hard one", "not a level code: "},
        {"no code here", "there is no \"Q1-\" in it"},
        {levels::encodeShareCode(bytesOf(support::LevelFile(40, 32))),
         "the level code's file is not a level: bad grid size in its header (last column 39"},
        {levels::encodeShareCode(bytesOf(support::LevelFile(1, 1280))), "last row 1279"},
        {levels::encodeShareCode(std::vector<uint8_t>(wide.begin(), wide.end())),
         "last column 2147483646"},
        {levels::encodeShareCode({}), "it is empty"},
        {levels::encodeShareCode(std::vector<uint8_t>(level3.begin(), level3.begin() + 100)),
         "cut short"},
    };
    for (const auto &c : cases) {
        levels::LevelFile level;
        level.width = -7; // what a refusal must leave alone
        std::string error;
        const bool read = levels::levelOfCode(c.text, level, error);
        EXPECT_EQ(read, *c.says == '\0') << c.text << ": " << error;
        if (read) {
            std::vector<uint8_t> back = levels::encodeLevel(level);
            EXPECT_EQ(back, level3) << c.text;
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_EQ(level.width, -7) << c.text;
        }
    }
}

TEST(LevelFile, ProblemsAreTheGamesOwn) {
    const std::vector<uint8_t> level3 = builtInLevel(3);
    std::vector<uint8_t> colour = level3;
    colour[16] = 12; // the ball's colour word
    const struct {
        std::vector<uint8_t> bytes;
        const char *says;
    } cases[] = {
        {level3, ""},
        {std::vector<uint8_t>(level3.begin(), level3.begin() + 100), "cut short: 100 bytes"},
        {std::vector<uint8_t>(5000, 0), "too long"},
        {colour, "bad ball colour (12) in its header"},
        {std::vector<uint8_t>(40, 0xff), "bad grid size"},
        {{}, "it is empty"},
        // Grids the layout has room for but the field does not show.
        {bytesOf(support::LevelFile(40, 32)), "last column 39, last row 31; a level has at most "
                                              "20 x 16 cells"},
        {bytesOf(support::LevelFile(1280, 1)), "last column 1279"},
        {bytesOf(support::LevelFile(3, 426)), "last row 425"},
        {bytesOf(support::LevelFile(21, 16)), "last column 20"},
        {bytesOf(support::LevelFile(20, 17)), "last row 16"},
        {bytesOf(support::LevelFile(1, 1, 0, 0)), ""},
    };
    for (const auto &c : cases) {
        const std::string problem = levels::fileProblem(c.bytes);
        if (*c.says)
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        else
            EXPECT_EQ(problem, "");
    }
}

// The level of a code plays as the level of that file: the same trace up to its clear, but for
// the level's number.
// The option table's help, which cannot see the game, names the game's first player's level.
TEST(LevelCommands, TheHelpNamesTheFirstPlayersLevel) {
    const char *argv[] = {"quenora", "--help"};
    HostOptions opts;
    std::string out, err;
    ASSERT_EQ(parseHostOptions(2, const_cast<char **>(argv), opts, out, err), 0) << err;
    const int first = levelsource::kFirstPlayerLevel;
    EXPECT_NE(out.find("(above " + std::to_string(first - 1) + ":"), std::string::npos) << out;
    EXPECT_NE(out.find("as level " + std::to_string(first) + " or"), std::string::npos) << out;
}

TEST(LevelCommands, ACodesLevelPlaysLikeItsFile) {
    TempDir dir;
    const std::string replay = std::string(QUENORA_SOURCE_DIR) + "/tests/replays/level3.txt";
    dir.write("level3", builtInLevel(3));
    GameRun code = runGame(dir, "--level-code level3");
    ASSERT_EQ(code.status, 0) << code.err;
    ASSERT_EQ(code.out.back(), '\n');
    const std::string text = code.out.substr(0, code.out.size() - 1);
    GameRun coded = runGame(dir, "--headless --play-code " + text + " --input " +
                                     support::shellQuoted(replay) + " --trace coded.json");
    ASSERT_EQ(coded.status, 0) << coded.err;
    GameRun plain = runGame(dir, "--headless --level 3 --input " + support::shellQuoted(replay) +
                                     " --trace plain.json");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto a = support::readTrace(dir.file("coded.json"));
    const auto b = support::readTrace(dir.file("plain.json"));
    ASSERT_EQ(a.size(), b.size());
    const int cleared = support::firstFrameWhere(
        b, [](const support::Frame &f) { return f.at("title") == 0 && f.at("destroyable") == 0; });
    ASSERT_GT(cleared, 100) << "the replay clears level 3";
    EXPECT_EQ(a[3].at("level"), 34) << "a code's level plays as the first player's level";
    for (int k = 1; k <= cleared; k++) {
        for (const auto &entry : b[(size_t)k - 1].entries()) {
            if (entry.first != "level") {
                ASSERT_EQ(a[(size_t)k - 1].at(entry.first), entry.second)
                    << entry.first << " at frame " << k;
            }
        }
    }

    GameRun asGiven =
        runGame(dir, "--headless --frames 70 --play-code " + text + " --level 40 --input " +
                         support::shellQuoted(replay) + " --trace given.json");
    ASSERT_EQ(asGiven.status, 0) << asGiven.err;
    EXPECT_EQ(support::readTrace(dir.file("given.json")).back().at("level"), 40);

    // A link as people paste one plays the same: a bracket and a full stop after it, its code
    // wrapped onto two lines.
    const std::string pasted = "(https://example.org/quenora.html#play=" + text.substr(0, 40) +
                               "\n  " + text.substr(40) + ").";
    GameRun link =
        runGame(dir, "--headless --play-code " + support::shellQuoted(pasted) + " --input " +
                         support::shellQuoted(replay) + " --trace link.json");
    ASSERT_EQ(link.status, 0) << link.err;
    EXPECT_EQ(dir.read("link.json"), dir.read("coded.json"));
}

TEST(LevelCommands, StatusAndOneLineForEachKindOfFile) {
    TempDir dir;
    support::LevelFile open(20, 16); // the ball bounces straight onto its one red block
    open.set(3, 6, 1);
    dir.write("open", open.bytes());
    dir.write("junk", std::string(400, 'x'));
    dir.write("short", std::string(20, '\0'));
    // A red block sealed in a box of brick walls: the ball can never get to it. The ball's own
    // room is small and the rest filler, so that the search's proof is quick on a slow machine.
    support::LevelFile sealed(20, 16);
    for (int x = 0; x < 20; x++)
        for (int y = 0; y < 16; y++)
            sealed.set(x, y, 20);
    for (int x = 0; x <= 7; x++)
        for (int y = 0; y <= 7; y++)
            sealed.set(x, y, x == 0 || y == 0 || x == 7 || y == 7 ? 36 : 0);
    for (int x = 12; x <= 16; x++)
        sealed.set(x, 8, 36).set(x, 12, 36);
    for (int y = 8; y <= 12; y++)
        sealed.set(12, y, 36).set(16, y, 36);
    for (int x = 13; x <= 15; x++)
        for (int y = 9; y <= 11; y++)
            sealed.set(x, y, 0);
    sealed.set(14, 10, 1);
    dir.write("sealed", sealed.bytes());
    dir.makeDir("folder");
    dir.write("empty", "");
    dir.write("big", bytesOf(support::LevelFile(40, 32)));
    const std::string bigCode = levels::encodeShareCode(bytesOf(support::LevelFile(40, 32)));
    // Sources: the open level's; one with a row a cell short; one whose ball colour the game
    // refuses.
    levels::LevelFile openLevel;
    std::string error;
    ASSERT_TRUE(levels::decodeLevel(bytesOf(open), openLevel, error)) << error;
    const std::string source = levels::formatLevelSource(openLevel, "A level to check");
    dir.write("open.txt", source);
    std::string shortRow = source;
    const size_t row1 = shortRow.find('\n', shortRow.find("grid\n") + 5) + 1;
    shortRow.erase(row1, 1);
    dir.write("short.txt", shortRow);
    std::string colour = source;
    colour.replace(colour.find("color 0"), 7, "color 12");
    dir.write("colour.txt", colour);
    const struct {
        std::string args;
        int status;
        std::string out, err;
    } cases[] = {
        {"--check-level open", 0, "open: can be cleared", ""},
        {"--check-level sealed", 1, "sealed: cannot be cleared", ""},
        {"--check-level junk", 2, "", "quenora: junk: not a level: bad grid size"},
        {"--check-level short", 2, "", "quenora: short: not a level: cut short"},
        {"--check-level missing", 2, "", "quenora: cannot read 'missing': No such file"},
        {"--check-level folder", 2, "", "quenora: cannot read 'folder'"},
        {"--level-code junk", 2, "", "quenora: junk: not a level"},
        {"--play-code Q1-AAAA --headless --frames 5", 2, "", "quenora: not a level code: "},
        // A link as people paste one, with a bracket and a full stop after it or wrapped onto
        // two lines, is read as far as its code: here a code whose file is not a level.
        {"--headless --frames 5 --play-code " +
             support::shellQuoted("(see https://example.org/quenora.html#play=" + bigCode + ")."),
         2, "", "quenora: the level code's file is not a level: bad grid size"},
        {"--headless --frames 5 --play-code " +
             support::shellQuoted(bigCode.substr(0, 30) + "\n  " + bigCode.substr(30)),
         2, "", "quenora: the level code's file is not a level: bad grid size"},
        {"--headless --frames 5 --play-code " + support::shellQuoted("try Q1-AAAA)."), 2, "",
         "quenora: not a level code: its data is corrupt"},
        {"--check-level empty", 2, "", "quenora: empty: not a level: it is empty"},
        {"--level-code empty", 2, "", "quenora: empty: not a level: it is empty"},
        {"--check-level big", 2, "",
         "quenora: big: not a level: bad grid size in its header "
         "(last column 39, last row 31; a level has at most 20 x 16"},
        {"--headless --frames 5 --play-code " + bigCode, 2, "",
         "quenora: the level code's file is not a level: bad grid size"},
        // A text source is read as the editor reads it.
        {"--check-level open.txt", 0, "open.txt: can be cleared", ""},
        {"--level-code open.txt", 0, levels::encodeShareCode(bytesOf(open)), ""},
        {"--check-level short.txt", 2, "",
         "quenora: short.txt:9: grid row 1 has 19 cells, "
         "expected 20"},
        {"--check-level colour.txt", 2, "",
         "quenora: colour.txt: the game would not play its "
         "level: bad ball colour (12) in its header"},
    };
    for (const auto &c : cases) {
        GameRun r = runGame(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.args << ": " << r.out;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.args << ": " << r.err;
        EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n') +
                      std::count(r.err.begin(), r.err.end(), '\n'),
                  1)
            << c.args << ": one line\n"
            << r.out << r.err;
    }
}

// A player's own levels: the host folder's first, then the data folder's levels/, and after
// level 33 the game goes on into them.
TEST(PlayersLevels, FoundInTheHostFolderThenTheDataFolderAfterLevel33) {
    TempDir dir;
    dir.makeDir("data");
    dir.makeDir("data/quenora");
    dir.makeDir("data/quenora/levels");
    dir.makeDir("host");
    dir.makeDir("host/levels");
    // Seven blocks here against one in the host folder's level: the count of destroyable blocks in
    // the trace tells which file was loaded.
    support::LevelFile mine(20, 16);
    for (int x = 2; x < 2 + 7; x++)
        mine.set(x, 12, 1);
    dir.write("data/quenora/levels/level34", mine.bytes());
    const std::string replay = std::string(QUENORA_SOURCE_DIR) + "/tests/replays/level33.txt";

    // The host folder's levels/ is still empty in this run, so level 34 can come only from the
    // data folder.
    GameRun on = runGame(dir, "--headless --level 33 --host-dir host --input " +
                                  support::shellQuoted(replay) + " --trace on.json");
    ASSERT_EQ(on.status, 0) << on.err;
    const auto trace = support::readTrace(dir.file("on.json"));
    const int next = support::firstFrame(trace, "level", 34);
    ASSERT_GT(next, 0) << "after level 33 comes the player's level 34";
    // Index next + 5 is six frames after the first with level 34, which gives the new level time
    // to be set up before its blocks are counted.
    EXPECT_EQ(trace[(size_t)next + 5].at("destroyable"), 7);

    // Written only now, after the first run, so that both folders hold a level 34 and the order of
    // the search decides.
    support::LevelFile hosts(20, 16);
    hosts.set(5, 12, 1);
    dir.write("host/levels/level34", hosts.bytes());
    dir.write("in.txt", "2 -\n1 A\n10 -\n");
    GameRun first = runGame(dir, "--headless --level 34 --host-dir host --input in.txt --trace "
                                 "first.json");
    ASSERT_EQ(first.status, 0) << first.err;
    const auto t = support::readTrace(dir.file("first.json"));
    EXPECT_EQ(t.back().at("level"), 34);
    EXPECT_EQ(t.back().at("destroyable"), 1) << "the host folder's level comes first";
}
