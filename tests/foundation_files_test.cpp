// The built-in file table, level loading, and the one safe replace of a host file.
#include "game/level.h"
#include "host/hostfile.h"
#include "res/rom.h"
#include "support/hostdir.h"
#include "support/levelfile.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using support::HostDir;

// A file of the source tree, byte by byte.
std::vector<unsigned char> sourceBytes(const std::string &name) {
    std::string bytes = support::readFile(support::sourcePath(name));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------- reads, seeks, tells, eof

const int kBuiltinSize = 354; // levels/level0
const int kHostSize = 100;

struct StreamCase {
    const char *name;
    bool builtin; // levels/level0, else a 100-byte host file of bytes 0, 1, 2, ...
    int start;    // position set up first
    char op;      // 'r' read COUNT, 's' seek OFFSET WHENCE
    int arg;
    int whence;
    int result;
    long posAfter;
    int eofAfter;
};

class RomStream : public testing::TestWithParam<StreamCase> {};

TEST_P(RomStream, ResultPositionAndEnd) {
    const StreamCase &c = GetParam();
    HostDir host;
    std::vector<unsigned char> bytes;
    const char *name;
    if (c.builtin) {
        name = "levels/level0";
        bytes = sourceBytes(name);
        ASSERT_EQ((int)bytes.size(), kBuiltinSize);
    } else {
        name = "data.bin";
        for (int i = 0; i < kHostSize; i++)
            bytes.push_back((unsigned char)i);
        host.write(name, bytes);
    }
    rom_stream_t *fd = rom_open(name, "rb");
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(rom_isFast(fd), c.builtin ? 1 : 0);
    ASSERT_EQ(rom_seek(fd, c.start, SEEK_SET), 0);

    std::vector<unsigned char> buffer(400, 0xAA);
    int result = c.op == 'r' ? rom_read(fd, buffer.data(), c.arg) : rom_seek(fd, c.arg, c.whence);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rom_tell(fd), c.posAfter);
    EXPECT_EQ(rom_eof(fd), c.eofAfter);
    if (c.op == 'r') {
        int got = result > 0 ? result : 0;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, bytes.begin() + c.start));
        EXPECT_EQ(buffer[got], 0xAA) << "wrote past the bytes it delivered";
    }
    EXPECT_EQ(rom_close(fd), 0);
}

const int B = kBuiltinSize;
const int H = kHostSize;

INSTANTIATE_TEST_SUITE_P(
    Rom, RomStream,
    testing::Values(
        // built-in file
        StreamCase{"BuiltinRead", true, 3, 'r', 10, 0, 10, 13, 0},
        StreamCase{"BuiltinReadGivesTheRest", true, B - 4, 'r', 10, 0, 4, B, 1},
        StreamCase{"BuiltinReadAtEndIsMinusOne", true, B, 'r', 1, 0, -1, B, 1},
        StreamCase{"BuiltinReadZeroAtEndIsMinusOne", true, B, 'r', 0, 0, -1, B, 1},
        StreamCase{"BuiltinReadZero", true, 5, 'r', 0, 0, 0, 5, 0},
        StreamCase{"BuiltinReadNegative", true, 5, 'r', -7, 0, -7, 5, 0},
        StreamCase{"BuiltinSeekToSize", true, 0, 's', B, SEEK_SET, 0, B, 1},
        StreamCase{"BuiltinSeekPastSize", true, 5, 's', B + 1, SEEK_SET, -1, 5, 0},
        StreamCase{"BuiltinSeekBeforeStart", true, 5, 's', -1, SEEK_SET, -1, 5, 0},
        StreamCase{"BuiltinSeekWhence3", true, 5, 's', 0, 3, -1, 5, 0},
        StreamCase{"BuiltinSeekFromHere", true, 5, 's', 3, SEEK_CUR, 0, 8, 0},
        StreamCase{"BuiltinSeekFromHereBeforeStart", true, 5, 's', -6, SEEK_CUR, -1, 5, 0},
        StreamCase{"BuiltinSeekFromEnd", true, 5, 's', -4, SEEK_END, 0, B - 4, 0},
        StreamCase{"BuiltinSeekFromEndPastIt", true, 5, 's', 1, SEEK_END, -1, 5, 0},
        // host file: the standard stream's answers
        StreamCase{"HostRead", false, 3, 'r', 10, 0, 10, 13, 0},
        StreamCase{"HostReadGivesTheRest", false, H - 4, 'r', 10, 0, 4, H, 1},
        StreamCase{"HostReadAtEndIsZero", false, H, 'r', 1, 0, 0, H, 1},
        StreamCase{"HostReadZero", false, 5, 'r', 0, 0, 0, 5, 0},
        StreamCase{"HostReadNegativeReadsNothing", false, 5, 'r', -7, 0, 0, 5, 0},
        StreamCase{"HostSeekFromEnd", false, 5, 's', 0, SEEK_END, 0, H, 0},
        StreamCase{"HostSeekBeforeStart", false, 5, 's', -1, SEEK_SET, -1, 5, 0},
        StreamCase{"HostSeekWhence3", false, 5, 's', 0, 3, -1, 5, 0}),
    [](const testing::TestParamInfo<StreamCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- the table and names

TEST(Rom, EveryEntryHoldsItsFileFromDisk) {
    HostDir host; // an empty host folder: every hit below must be built in
    ASSERT_GT(rom_file_count, 0);
    rom_stream_t *first = rom_open("levels/level0", "rb"); // fills the table
    ASSERT_NE(first, nullptr);
    rom_close(first);
    for (int i = 0; i < rom_file_count; i++) {
        const char *name = (const char *)rom_files[i].filename;
        SCOPED_TRACE(name);
        std::vector<unsigned char> disk = sourceBytes(name);
        ASSERT_EQ(rom_files[i].size, (int)disk.size());
        ASSERT_NE(rom_files[i].start, nullptr);
        EXPECT_EQ(std::memcmp(rom_files[i].start, disk.data(), disk.size()), 0);

        rom_stream_t *fd = rom_open(name, "rb");
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(rom_isFast(fd), 1);
        EXPECT_EQ(rom_seek(fd, 0, SEEK_END), 0);
        EXPECT_EQ(rom_tell(fd), (long)disk.size());
        EXPECT_EQ(rom_close(fd), 0);
    }
    EXPECT_EQ(rom_files[rom_file_count].filename[0], 0);
    EXPECT_EQ(rom_files[rom_file_count].start, nullptr);
}

// The web page's large sounds are listed with their sizes but come after the start: until one
// is handed over whole it cannot be opened (nor read from a host file of the same name), and
// only the file of the listed size is taken, once.
TEST(Rom, AFileThatComesLaterOpensOnlyOnceDeliveredWhole) {
    HostDir host;
    host.makeDir("sound");
    host.write("sound/applause.mp3", "a player's own file, not the built-in one");
    rom_close(rom_open("levels/level0", "rb")); // fills the table
    rom_entry_t *entry = nullptr;
    for (int i = 0; i < rom_file_count; i++)
        if (std::strcmp((const char *)rom_files[i].filename, "sound/applause.mp3") == 0)
            entry = &rom_files[i];
    ASSERT_NE(entry, nullptr);
    const unsigned char *data = entry->start;
    const int size = entry->size;
    entry->start = nullptr; // as the web page's table lists it
    const int arrivals = rom_arrivals();

    EXPECT_EQ(rom_waiting("sound/applause.mp3"), 1);
    EXPECT_EQ(rom_waiting("sound/zip.mp3"), 0);
    EXPECT_EQ(rom_waiting("no/such/file"), 0);
    EXPECT_EQ(rom_open("sound/applause.mp3", "rb"), nullptr);

    struct Refused {
        const char *what, *name;
        const unsigned char *data;
        int size;
    };
    for (const Refused &r : {Refused{"cut short", "sound/applause.mp3", data, size - 1},
                             Refused{"too long", "sound/applause.mp3", data, size + 1},
                             Refused{"no bytes", "sound/applause.mp3", nullptr, size},
                             Refused{"a file that waits for nothing", "sound/zip.mp3", data, size},
                             Refused{"a file not built in", "no/such/file", data, size},
                             Refused{"no name", nullptr, data, size}}) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(rom_deliver(r.name, r.data, r.size), -1);
        EXPECT_EQ(rom_arrivals(), arrivals);
        EXPECT_EQ(rom_waiting("sound/applause.mp3"), 1);
    }

    ASSERT_EQ(rom_deliver("sound/applause.mp3", data, size), 0);
    EXPECT_EQ(rom_arrivals(), arrivals + 1);
    EXPECT_EQ(rom_waiting("sound/applause.mp3"), 0);
    EXPECT_EQ(support::builtinBytes("sound/applause.mp3"),
              std::string((const char *)data, (size_t)size));
    // Taken once: a second delivery would change a file that may be playing.
    static const unsigned char other[1] = {0};
    EXPECT_EQ(rom_deliver("sound/applause.mp3", other, size), -1);
    EXPECT_EQ(entry->start, data);
}

TEST(Rom, NamesMatchExactlyOrGoToTheHostFolder) {
    HostDir host;
    rom_stream_t *fd = rom_open("resources/blocks.png", "rb");
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(rom_isFast(fd), 1);
    rom_close(fd);

    // Not built in and not a file of the host folder: null, and nothing printed.
    host.makeDir("levels");
    for (const char *name : {"Resources/blocks.png", "./levels/level0", "levels/level0 ", "",
                             "levels", "no/such/file"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        rom_stream_t *missing = rom_open(name, "rb");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(missing, nullptr);
        if (missing)
            rom_close(missing);
    }

    // The same name with one capital letter opens the host folder's file.
    host.write("Resources/blocks.png", std::string("host"));
    fd = rom_open("Resources/blocks.png", "rb");
    ASSERT_NE(fd, nullptr);
    EXPECT_EQ(rom_isFast(fd), 0);
    char buf[8] = {};
    EXPECT_EQ(rom_read(fd, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "host");
    EXPECT_EQ(rom_close(fd), 0);
}

// ---------------------------------------------------------------- levels

// Writes level NR into the host folder.
void writeLevel(const HostDir &host, int nr, const std::string &bytes) {
    host.write(support::levelPath(nr), bytes);
}

std::string loadCapturing(Level &level, int nr) {
    testing::internal::CaptureStdout();
    level.setLevelNr(nr);
    return testing::internal::GetCapturedStdout();
}

// The state of a level that was not found.
void expectEmpty(const Level &level) {
    EXPECT_EQ(level.getWidth(), 1);
    EXPECT_EQ(level.getHeight(), 1);
    EXPECT_EQ(level.getBlock(0, 0), 0);
    int x = -1, y = -1;
    level.getBallStartPosition(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(level.getBallStartColor(), 0);
    EXPECT_EQ(level.getBallStartDirection(), 0);
}

TEST(Level, BuiltInLevelZero) {
    HostDir host;
    auto level = std::make_unique<Level>();
    EXPECT_EQ(loadCapturing(*level, -3), "");
    EXPECT_EQ(level->getLevelNr(), 0);
    ASSERT_EQ(level->getWidth(), 20);
    ASSERT_EQ(level->getHeight(), 16);
    int x = 0, y = 0;
    level->getBallStartPosition(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(level->getBallStartColor(), 0);
    EXPECT_EQ(level->getBallStartDirection(), 1);
    int ones = 0;
    for (int cx = 0; cx < 20; cx++)
        for (int cy = 0; cy < 16; cy++) {
            int code = level->getBlock(cx, cy);
            bool edge = cx == 0 || cx == 19 || cy == 0 || cy == 15;
            bool row = (cy == 7 || cy == 9) && cx >= 6 && cx <= 15;
            EXPECT_EQ(edge, code >= 30) << cx << "," << cy;
            EXPECT_EQ(row, code == 1) << cx << "," << cy;
            ones += code == 1;
        }
    EXPECT_EQ(ones, 20);

    // Destroyed blocks live in memory only: loading the number again brings them back.
    level->setBlock(6, 7, 0);
    level->setBlock(7, 7, 0x1FF); // low 8 bits
    EXPECT_EQ(level->getBlock(6, 7), 0);
    EXPECT_EQ(level->getBlock(7, 7), 0xFF);
    level->setLevelNr(0);
    EXPECT_EQ(level->getBlock(6, 7), 1);
    EXPECT_EQ(level->getBlock(7, 7), 1);
}

TEST(Level, GridIsStoredColumnByColumn) {
    HostDir host;
    std::vector<uint8_t> grid(320 + 1, 0);
    grid[1] = 11;  // (0, 1)
    grid[16] = 22; // (1, 0)
    grid[319] = 33;
    grid[320] = 44; // trailing byte, not a cell
    writeLevel(host, 100, support::levelBytes({19, 15, 34, 66, 5, -1, 0, 0}, grid));
    auto level = std::make_unique<Level>();
    EXPECT_EQ(loadCapturing(*level, 100), "");
    EXPECT_EQ(level->getBlock(0, 1), 11);
    EXPECT_EQ(level->getBlock(1, 0), 22);
    EXPECT_EQ(level->getBlock(19, 15), 33);
    EXPECT_EQ(level->getBallStartColor(), 5);
    EXPECT_EQ(level->getBallStartDirection(), -1);
}

TEST(Level, MissingFileIsOneCellOfNothing) {
    HostDir host;
    auto level = std::make_unique<Level>();
    level->setLevelNr(0); // something loaded before
    EXPECT_EQ(loadCapturing(*level, 34), "Level not found.\n");
    EXPECT_EQ(level->getLevelNr(), 34);
    expectEmpty(*level);

    // Nor is anything else that is not a regular file: a folder, a FIFO (which would wait
    // for a writer for ever) or a device (which would read without end).
    host.makeDir("levels");
    host.makeDir(support::levelPath(105));
    ASSERT_EQ(mkfifo(host.file(support::levelPath(106)).c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", host.file(support::levelPath(107)).c_str()), 0);
    for (int nr : {105, 106, 107}) {
        level->setLevelNr(0);
        EXPECT_EQ(loadCapturing(*level, nr), "Level not found.\n") << nr;
        expectEmpty(*level);
    }
}

TEST(Level, ShortFileLeavesTheMissingFieldsZero) {
    HostDir host;
    // width, height and the low half of startX: 10 bytes
    std::string bytes = support::levelBytes({19, 15, 50});
    bytes.resize(10);
    writeLevel(host, 101, bytes);
    auto level = std::make_unique<Level>();
    level->setLevelNr(0);
    EXPECT_EQ(loadCapturing(*level, 101), "");
    EXPECT_EQ(level->getWidth(), 20);
    EXPECT_EQ(level->getHeight(), 16);
    int x = -1, y = -1;
    level->getBallStartPosition(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(level->getBallStartDirection(), 0);
    for (int cx = 0; cx < 20; cx++)
        for (int cy = 0; cy < 16; cy++)
            ASSERT_EQ(level->getBlock(cx, cy), 0) << "left over from level 0";
}

TEST(Level, LongFileIsCutAfterTheRecord) {
    HostDir host;
    // A 20 x 16 grid, and the file goes on past the 1312 bytes the record holds.
    std::vector<uint8_t> body(2000, 0xEE);
    for (int i = 0; i < 320; i++)
        body[i] = (uint8_t)(i % 200);
    writeLevel(host, 102, support::levelBytes({19, 15, 50, 50, 0, 1, 0, 0}, body));
    auto level = std::make_unique<Level>(); // on the heap, so a write past it is caught
    EXPECT_EQ(loadCapturing(*level, 102), "");
    EXPECT_EQ(level->getWidth(), 20);
    EXPECT_EQ(level->getBlock(0, 0), 0);
    EXPECT_EQ(level->getBlock(19, 15), 319 % 200);
}

struct BadHeader {
    const char *name;
    support::LevelHeader header;
    const char *named; // what the line names: the field and its value
};

void PrintTo(const BadHeader &c, std::ostream *os) {
    *os << c.name;
}

class LevelBadHeader : public testing::TestWithParam<BadHeader> {};

TEST_P(LevelBadHeader, IsTreatedAsMissingWithOneLine) {
    const BadHeader &c = GetParam();
    HostDir host;
    writeLevel(host, 103, support::levelBytes(c.header, std::vector<uint8_t>(1280, 1)));
    auto level = std::make_unique<Level>();
    std::string log = loadCapturing(*level, 103);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    EXPECT_NE(log.find(c.named), std::string::npos) << log;
    expectEmpty(*level);
}

// The last start a 20 x 16 grid can hold is x 312, y 248: the ball is 8 units square.
INSTANTIATE_TEST_SUITE_P(
    Level, LevelBadHeader,
    testing::Values(
        BadHeader{"NegativeWidth", {-1, 15, 50, 50, 0, 1}, "last column -1"},
        BadHeader{"NegativeHeight", {19, -1, 50, 50, 0, 1}, "last row -1"},
        BadHeader{"BothNegative", {-2, -2, 50, 50, 0, 1}, "last column -2"},
        BadHeader{"OneCellTooMany", {1280, 0, 50, 50, 0, 1}, "last column 1280"},
        BadHeader{"TooTall", {19, 64, 50, 50, 0, 1}, "last row 64"},
        // Grids the layout holds but the field does not show in every TV mode.
        BadHeader{"OneColumnTooWide", {20, 15, 50, 50, 0, 1}, "last column 20"},
        BadHeader{"OneRowTooTall", {19, 16, 50, 50, 0, 1}, "last row 16; a level has"},
        BadHeader{"AllCellsInOneRow", {1279, 0, 0, 0, 0, 1}, "at most 20 x 16 cells"},
        BadHeader{"FortyByThirtyTwo", {39, 31, 50, 50, 0, 1}, "last column 39, last row 31"},
        BadHeader{"ThreeColumnsTall", {2, 425, 18, 18, 0, 1}, "last row 425"},
        BadHeader{"Huge", {0x7FFFFFFF, 0x7FFFFFFF, 50, 50, 0, 1}, "last column 2147483647"},
        BadHeader{"StartLeftOfTheGrid", {19, 15, -1, 50, 0, 1}, "ball start x (-1)"},
        BadHeader{"StartPastTheRightSide", {19, 15, 313, 50, 0, 1}, "ball start x (313)"},
        BadHeader{"StartFarOutside", {19, 15, 0x7FFFFFF0, 50, 0, 1}, "ball start x (2147483632)"},
        BadHeader{"StartAboveTheGrid", {19, 15, 50, -16, 0, 1}, "ball start y (-16)"},
        BadHeader{"StartBelowTheGrid", {19, 15, 50, 249, 0, 1}, "ball start y (249)"},
        BadHeader{"StartBelowOneRow", {19, 0, 0, 9, 0, 1}, "ball start y (9)"},
        BadHeader{"ColourBelowZero", {19, 15, 50, 50, -1, 1}, "ball colour (-1)"},
        BadHeader{"ColourNine", {19, 15, 50, 50, 9, 1}, "ball colour (9)"},
        BadHeader{"DirectionTwo", {19, 15, 50, 50, 0, 2}, "ball direction (2)"},
        BadHeader{"DirectionMost", {19, 15, 50, 50, 0, INT32_MIN}, "ball direction (-2147483648)"}),
    [](const testing::TestParamInfo<BadHeader> &i) { return std::string(i.param.name); });

// The corners a ball can start in, and a file cut short before the direction: the ball then
// stands still, which the rules can play.
TEST(Level, StartsTheBallCanPlayAreKept) {
    HostDir host;
    const support::LevelHeader kept[] = {
        {19, 15, 0, 0, 0, 1}, {19, 15, 312, 248, 8, -1}, {19, 15, 50, 50, 3, 0}};
    for (const auto &header : kept) {
        writeLevel(host, 106, support::levelBytes(header, std::vector<uint8_t>(320, 1)));
        auto level = std::make_unique<Level>();
        EXPECT_EQ(loadCapturing(*level, 106), "") << header[2] << "," << header[3];
        EXPECT_EQ(level->getWidth(), 20);
    }
}

// The older, shorter layout has no start fields: its grid bytes land in them.
TEST(Level, OldShortLayoutAsANumberedLevelIsRefused) {
    HostDir host;
    std::ifstream in(std::string(QUENORA_SOURCE_DIR) + "/levels/empty", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 330u);
    writeLevel(host, 107, bytes);
    auto level = std::make_unique<Level>();
    std::string log = loadCapturing(*level, 107);
    EXPECT_NE(log.find("Level 107: bad ball start x"), std::string::npos) << log;
    expectEmpty(*level);
}

// ---------------------------------------------------------------- the one safe replace

const std::string kOldBytes = "the old bytes\n", kNewBytes = "the new bytes, a few more\n";

// Every path under the folder DIR, links not followed.
std::set<std::string> listed(const support::TempDir &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.path()))
        names.insert(entry.path().string().substr(dir.path().size() + 1));
    return names;
}

mode_t modeOf(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string linkText(const std::string &path) {
    char to[4096];
    ssize_t n = readlink(path.c_str(), to, sizeof to);
    return n < 0 ? "(not a link)" : std::string(to, (size_t)n);
}

void writeWithMode(const support::TempDir &dir, const std::string &name, mode_t mode) {
    dir.write(name, kOldBytes);
    chmod(dir.file(name).c_str(), mode);
}

void link(const support::TempDir &dir, const std::string &to, const std::string &name) {
    ASSERT_EQ(symlink(to.c_str(), dir.file(name).c_str()), 0) << name;
}

struct ReplaceCase {
    const char *name;
    std::function<void(const support::TempDir &)> setup;
    const char *replaced;           // the path handed to replaceFile
    const char *why;                // its reason when it fails, empty when it succeeds
    const char *holder;             // the file that has the new bytes (or keeps the old ones)
    mode_t mode;                    // and its permission bits then
    std::vector<std::string> links; // links that stay links to where they pointed
};

void PrintTo(const ReplaceCase &c, std::ostream *os) {
    *os << c.name;
}

class Replace : public testing::TestWithParam<ReplaceCase> {};

// A replace writes the file a link ends at and leaves the links as they were, keeps the old
// file's permission bits, and leaves a file made read-only byte for byte as it was, with one
// reason. It leaves nothing else behind, as it succeeds or fails. The umask is 040 here, so a
// new file is 0604, unlike any old file's mode.
TEST_P(Replace, WritesTheLinksTargetKeepsItsModeAndLeavesNothingElse) {
    const ReplaceCase &c = GetParam();
    support::TempDir dir;
    c.setup(dir);
    std::vector<std::string> linksBefore;
    for (const std::string &name : c.links)
        linksBefore.push_back(linkText(dir.file(name)));
    const std::set<std::string> before = listed(dir);
    const mode_t mask = umask(040);
    std::string why;
    const bool ok =
        hostfile::replaceFile(dir.file(c.replaced), kNewBytes.data(), kNewBytes.size(), why);
    umask(mask);

    EXPECT_EQ(ok, !*c.why) << why;
    EXPECT_EQ(why, c.why);
    std::set<std::string> expected = before;
    if (ok)
        expected.insert(c.holder);
    EXPECT_EQ(listed(dir), expected);
    if (*c.holder) {
        EXPECT_EQ(dir.read(c.holder), ok ? kNewBytes : kOldBytes);
        EXPECT_EQ(modeOf(dir.file(c.holder)), c.mode) << std::oct << modeOf(dir.file(c.holder));
    }
    for (size_t i = 0; i < c.links.size(); i++)
        EXPECT_EQ(linkText(dir.file(c.links[i])), linksBefore[i]) << c.links[i];
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ReplaceFile, Replace,
    testing::Values(
        ReplaceCase{"KeepsMode0600", [](const support::TempDir &d) { writeWithMode(d, "card", 0600); },
                    "card", "", "card", 0600, {}},
        ReplaceCase{"KeepsMode0640", [](const support::TempDir &d) { writeWithMode(d, "card", 0640); },
                    "card", "", "card", 0640, {}},
        ReplaceCase{"MakesANewFileUnderTheUmask", [](const support::TempDir &) {},
                    "new.conf", "", "new.conf", 0604, {}},
        ReplaceCase{"WritesThroughALink",
                    [](const support::TempDir &d) {
                        writeWithMode(d, "dotfiles/settings.conf", 0600);
                        link(d, "dotfiles/settings.conf", "settings.conf");
                    },
                    "settings.conf", "", "dotfiles/settings.conf", 0600, {"settings.conf"}},
        // Relative to the link's own folder, absolute, and beside it.
        ReplaceCase{"WritesThroughAChainOfLinks",
                    [](const support::TempDir &d) {
                        writeWithMode(d, "c/target", 0640);
                        link(d, "target", "c/third");
                        d.makeDir("b");
                        link(d, d.file("c/third"), "b/second");
                        link(d, "b/second", "first");
                    },
                    "first", "", "c/target", 0640, {"first", "b/second", "c/third"}},
        ReplaceCase{"MakesTheTargetOfALinkToNothing",
                    [](const support::TempDir &d) {
                        d.makeDir("dotfiles");
                        link(d, "dotfiles/settings.conf", "settings.conf");
                    },
                    "settings.conf", "", "dotfiles/settings.conf", 0604, {"settings.conf"}},
        ReplaceCase{"RefusesALinkIntoAMissingFolder",
                    [](const support::TempDir &d) { link(d, "gone/settings.conf", "settings.conf"); },
                    "settings.conf", "No such file or directory", "", 0, {"settings.conf"}},
        ReplaceCase{"RefusesALoopOfLinks",
                    [](const support::TempDir &d) { link(d, "b", "a"); link(d, "a", "b"); },
                    "a", "Too many levels of symbolic links", "", 0, {"a", "b"}},
        ReplaceCase{"RefusesAReadOnlyFile",
                    [](const support::TempDir &d) { writeWithMode(d, "card", 0444); },
                    "card", "the file is read-only", "card", 0444, {}},
        ReplaceCase{"RefusesAReadOnlyTarget",
                    [](const support::TempDir &d) {
                        writeWithMode(d, "real/card", 0400);
                        link(d, "real/card", "card");
                    },
                    "card", "the file is read-only", "real/card", 0400, {"card"}}),
    [](const testing::TestParamInfo<ReplaceCase> &i) { return std::string(i.param.name); });
// clang-format on

// Two runs saving one file at once (the game twice, or the game and its editor) never leave
// it empty or torn, nor is either told that its save failed: each writes aside under a name
// of its own. Each of two processes replaces the file 200 times with its own two contents
// while this one reads it.
TEST(ReplaceFile, TwoProcessesSavingAtOnceLeaveAWholeFile) {
    support::TempDir dir;
    const std::string path = dir.file("quenora.sav");
    std::vector<std::string> contents;
    for (int i = 0; i < 4; i++)
        contents.push_back(std::string(8192 * (i + 1), (char)('a' + i)));
    dir.write("quenora.sav", contents[0]);
    const int rounds = 200;
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; w++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int round = 0; round < rounds; round++) {
                const std::string &c = contents[2 * w + round % 2];
                std::string why;
                failed += !hostfile::replaceFile(path, c.data(), c.size(), why);
            }
            _exit(std::min(failed, 100));
        }
        writers.push_back(pid);
    }
    int reads = 0, bad = 0;
    std::string firstBad;
    std::vector<int> failed(writers.size(), -1);
    for (size_t running = writers.size(); running > 0;) {
        std::string data, why;
        const bool read = hostfile::readRegular(path, 1 << 20, data, why);
        reads++;
        if (!read || std::find(contents.begin(), contents.end(), data) == contents.end()) {
            if (!bad++)
                firstBad = read ? std::to_string(data.size()) + " bytes" : why;
        }
        for (size_t w = 0; w < writers.size(); w++) {
            int status = 0;
            if (failed[w] < 0 && waitpid(writers[w], &status, WNOHANG) == writers[w]) {
                failed[w] = WIFEXITED(status) ? WEXITSTATUS(status) : 100;
                running--;
            }
        }
    }
    EXPECT_EQ(bad, 0) << bad << " of " << reads
                      << " reads were no whole content; the first: " << firstBad;
    for (size_t w = 0; w < writers.size(); w++)
        EXPECT_EQ(failed[w], 0) << "writer " << w << " was told its save failed";
    const std::string last = dir.read("quenora.sav");
    EXPECT_TRUE(last == contents[1] || last == contents[3]) << last.size() << " bytes";
    EXPECT_EQ(listed(dir), std::set<std::string>{"quenora.sav"}) << "an aside was left";
}

// What a run killed while saving leaves beside the file does not stop a later save. An aside
// older than an hour is removed by it; a fresh one (another run may be writing it), the older
// "NAME.tmp" and files named otherwise are left.
TEST(ReplaceFile, AsidesKilledRunsLeftDoNotStopASave) {
    support::TempDir dir;
    dir.write("quenora.sav", kOldBytes);
    const char *old[] = {".quenora.sav.Ab12Cd", ".quenora.sav.zzzzzz", ".quenora.sav.longer1",
                         ".quenora.sav.Ab-2Cd", ".other.sav.Ab12Cd",   "quenora.sav.Ab12Cd"};
    for (const char *name : old) {
        dir.write(name, "left by a killed run");
        const struct timespec twoHoursAgo[2] = {{time(nullptr) - 7200, 0},
                                                {time(nullptr) - 7200, 0}};
        utimensat(AT_FDCWD, dir.file(name).c_str(), twoHoursAgo, 0);
    }
    dir.write(".quenora.sav.Fresh1", "being written");
    dir.makeDir("quenora.sav.tmp");
    std::string why;
    ASSERT_TRUE(
        hostfile::replaceFile(dir.file("quenora.sav"), kNewBytes.data(), kNewBytes.size(), why))
        << why;
    EXPECT_EQ(dir.read("quenora.sav"), kNewBytes);
    EXPECT_EQ(listed(dir),
              (std::set<std::string>{"quenora.sav", ".quenora.sav.longer1", ".quenora.sav.Ab-2Cd",
                                     ".other.sav.Ab12Cd", "quenora.sav.Ab12Cd",
                                     ".quenora.sav.Fresh1", "quenora.sav.tmp"}));
}

} // namespace
