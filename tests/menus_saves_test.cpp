// The list widget and the save file on the memory card.
#include "game/board.h"
#include "game/menu.h"
#include "host/testing.h"
#include "kit/ogc.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives the menu with made-up button words and the board's saves with a temporary folder as the
// memory card. A menu test sets one word, asks getSelection once, and repeats, since a press shows
// only against the word before it. The card tests put the folder in slot B, let the board save or
// load, and compare the bytes of quenora.sav with a record built by hand. The last test does this
// with a child process that is killed while saving.
const unsigned A = 0x0100, START = 0x1000, UP = 0x0008, DOWN = 0x0004;

// A result of 0 or more is the index chosen, -1 is nothing and -2 is cancel. Only the last call's
// result is compared, so whatever an earlier word gave goes unchecked.
struct MenuCase {
    const char *name;
    int items;
    std::vector<unsigned> words; // one button word per getSelection call
    int result;                  // of the last call
    int selected;                // afterwards
};

class MenuNavigation : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuNavigation, GivesIndexOrNothingOrCancel) {
    const MenuCase &c = GetParam();
    HOST_StartHeadlessForTest();
    Menu menu(nullptr, nullptr);
    for (int i = 0; i < c.items; i++)
        menu.addItem(("item " + std::to_string(i)).c_str());
    int result = -1;
    // A button acts only when it was up in the word before. DOWN, 0, DOWN moves from 0 to 1 to 2,
    // while DOWN three times over stops at 1.
    for (unsigned w : c.words) {
        HOST_SetTestButtons(w, 0);
        result = menu.getSelection();
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(menu.getSelected(), c.selected);
}

// Among the edges: four presses of DOWN on three items stay at index 2, and a held A gives its
// index on the first call but -1 on the second, which is the one compared. A menu with no items
// has -1 as its selection, and A chooses nothing there.
INSTANTIATE_TEST_SUITE_P(
    Menu, MenuNavigation,
    testing::Values(MenuCase{"HeldDownMovesOnce", 3, {DOWN, DOWN, DOWN}, -1, 1},
                    MenuCase{"PressAgainMovesAgain", 3, {DOWN, 0, DOWN}, -1, 2},
                    MenuCase{"StopsAtTheEnd", 3, {DOWN, 0, DOWN, 0, DOWN, 0, DOWN}, -1, 2},
                    MenuCase{"StopsAtTheTop", 3, {UP}, -1, 0},
                    MenuCase{"UpAndDownCancelOut", 3, {DOWN, 0, UP | DOWN}, -1, 1},
                    MenuCase{"AChooses", 3, {DOWN, 0, A}, 1, 1},
                    MenuCase{"HeldAChoosesOnce", 3, {A, A}, -1, 0},
                    MenuCase{"StartCancels", 3, {START}, -2, 0},
                    MenuCase{"AWinsOverStart", 3, {A | START}, 0, 0},
                    MenuCase{"EmptyMenuGivesNothing", 0, {A}, -1, -1}),
    [](const testing::TestParamInfo<MenuCase> &i) { return std::string(i.param.name); });

TEST(Menu, HandedOverWordIsNotAPress) {
    HOST_StartHeadlessForTest();
    Menu menu(nullptr, nullptr);
    menu.addItem("one");
    // START is handed over as already down, so the same word in the next call is no new press.
    // Without this the call would give -2, and the button that led to a menu could cancel it at
    // once.
    menu.setOldPadData(START);
    HOST_SetTestButtons(START, 0);
    EXPECT_EQ(menu.getSelection(), -1);
    EXPECT_EQ(menu.getOldPadData(), (int)START);
}

TEST(Menu, SeventeenthItemIsDroppedAndLongTextsCut) {
    Menu menu(nullptr, nullptr);
    for (int i = 0; i < 17; i++)
        menu.addItem(std::string(300, 'a' + i % 26).c_str());
    // The seventeenth item is dropped without a sign to the caller, so the last one kept has index
    // 15. Its 300 characters are cut to 254.
    EXPECT_EQ(menu.getCount(), 16);
    EXPECT_EQ(std::strlen(menu.getItem(15)), 254u);
}

// ---------------------------------------------------------------- saves

class CardTest : public testing::Test {
  protected:
    // An empty path means no card in the slot. Slot A is emptied for every test, as the cards
    // belong to the host and not to the fixture.
    void SetUp() override {
        HOST_StartHeadlessForTest();
        HOST_SetCard(CARD_SLOTA, "");
        HOST_SetCard(CARD_SLOTB, dir.path());
    }
    // The card is taken out before its folder is deleted, so the host is not left with a path that
    // is gone.
    void TearDown() override {
        HOST_SetCard(CARD_SLOTB, "");
        ASSERT_TRUE(dir.remove());
    }
    std::vector<unsigned char> file() const {
        std::string bytes = dir.read("quenora.sav");
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }
    void writeFile(const std::vector<unsigned char> &bytes) const {
        dir.write("quenora.sav", bytes);
    }
    // Builds the whole 8192 bytes of a save: five level numbers, then five lives, each in four
    // bytes with the highest first, and zeros after them. A 300 at index 7 is 0x12C and fills
    // bytes 28 to 31 with 00 00 01 2C. A negative number keeps its bit pattern through the
    // unsigned cast.
    static std::vector<unsigned char> record(std::vector<int32_t> values) {
        std::vector<unsigned char> b(8192, 0);
        for (size_t i = 0; i < values.size(); i++)
            for (int k = 0; k < 4; k++)
                b[i * 4 + k] = (unsigned char)((uint32_t)values[i] >> (24 - 8 * k));
        return b;
    }
    support::TempDir dir; // the card in slot B
    Board board;
};

TEST_F(CardTest, NewCardLoadsNothingAndSaveCreatesOneSectorBigEndian) {
    EXPECT_EQ(board.loadGame(), nullptr);
    Board::savegame data = {};
    data.levelnr[2] = 7;
    // A value above 255 needs two bytes, so a wrong byte order shows in the file. The lives of
    // slot 2 come after the five levels, at index 7 of the record.
    data.lives[2] = 300;
    board.saveGame(&data);
    EXPECT_EQ(file(), record({0, 0, 7, 0, 0, 0, 0, 300, 0, 0}));
    // loadGame hands over a new object that the caller must delete, or null when there is nothing
    // to load.
    Board::savegame *back = board.loadGame();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back, &data, sizeof data), 0);
    delete back;
}

TEST_F(CardTest, OverwritingASlotKeepsTheLength) {
    Board::savegame data = {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}};
    board.saveGame(&data);
    data.levelnr[0] = 33;
    board.saveGame(&data);
    // The record is compared with its length, so a second save that was added behind the first
    // would fail here.
    EXPECT_EQ(file(), record({33, 2, 3, 4, 5, 5, 4, 3, 2, 1}));
}

TEST_F(CardTest, NoCardInSlotB) {
    HOST_SetCard(CARD_SLOTB, "");
    // Slot A gets the very folder that file() reads, so a save that went to the wrong slot would
    // be seen below.
    HOST_SetCard(CARD_SLOTA, dir.path()); // a card in slot A is never used
    EXPECT_EQ(board.loadGame(), nullptr);
    Board::savegame data = {};
    testing::internal::CaptureStdout();
    board.saveGame(&data);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No memory card inserted\n");
    EXPECT_TRUE(file().empty());
}

TEST_F(CardTest, DamagedSlotsAreLoggedAndFree) {
    // Slot 0 sound; slot 1 negative lives; slot 2 absurd level; slot 3 free with a level.
    writeFile(record({4, 1, 2000000000, 9, 0, 6, -3, 2, 0, 0}));
    testing::internal::CaptureStdout();
    Board::savegame *data = board.loadGame();
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->levelnr[0], 4);
    EXPECT_EQ(data->lives[0], 6);
    EXPECT_EQ(data->lives[1], 0);
    EXPECT_EQ(data->lives[2], 0);
    EXPECT_EQ(data->lives[3], 0);
    // All the damaged slots of one file share a single line in the log. Their lives are set to 0,
    // which is what marks a slot as free.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    delete data;
}

TEST_F(CardTest, ShortFileIsReadAsFarAsItGoes) {
    std::vector<unsigned char> bytes = record({3, 0, 0, 0, 0, 8, 0, 0, 0, 0});
    // The levels take bytes 0 to 19 and the first lives bytes 20 to 23, so slot 0 is whole. The
    // cut at 30 falls inside the lives of slot 2.
    bytes.resize(30); // cut inside the lives
    writeFile(bytes);
    testing::internal::CaptureStdout();
    Board::savegame *data = board.loadGame();
    delete board.loadGame(); // the file is reported once in a run, not at every open
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->levelnr[0], 3);
    EXPECT_EQ(data->lives[0], 8);
    EXPECT_NE(log.find("30 bytes"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    delete data;
}

TEST_F(CardTest, SectorLargerThanTheBufferIsRefused) {
    // Sectors of 16384 bytes are twice the size of the 8192-byte save, and both saving and loading
    // must give up.
    HOST_SetCard(CARD_SLOTB, dir.path(), 16384);
    Board::savegame data = {};
    testing::internal::CaptureStdout();
    board.saveGame(&data);
    EXPECT_EQ(board.loadGame(), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(file().empty());
}

TEST_F(CardTest, RemovedCardIsReported) {
    testing::internal::CaptureStdout();
    // The first argument is the slot, 0 for A and 1 for B.
    card_removed(1, 0);
    card_removed(0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "card was removed from slot B\ncard was removed from slot A\n");
}

// A save killed at any point leaves the old file or the new one, whole. The kill comes at a
// random moment of a child saving over and over; QUENORA_KILL_ROUNDS (default 20) sets how
// many kills, QUENORA_KILL_SEED the moments (a failure names both).
TEST_F(CardTest, KilledSaveLeavesOldOrNewFile) {
    const char *roundsText = std::getenv("QUENORA_KILL_ROUNDS");
    const char *seedText = std::getenv("QUENORA_KILL_SEED");
    const int rounds = roundsText ? std::atoi(roundsText) : 20;
    const unsigned seed = seedText ? (unsigned)std::strtoul(seedText, nullptr, 10) : 1;
    // The same seed gives the same delays again with the same library, though where in a save the
    // kill lands still depends on how the processes are scheduled.
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> moment(200, 3200); // microseconds after the start
    Board::savegame oldData = {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}};
    Board::savegame newData = {{2, 2, 2, 2, 2}, {9, 9, 9, 9, 9}};
    board.saveGame(&oldData);
    const auto oldFile = file();
    const auto newFile = record({2, 2, 2, 2, 2, 9, 9, 9, 9, 9});
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < rounds; round++) {
        // Every round starts from the old file again; otherwise the new one left by an earlier
        // round would hide a save that never finished.
        board.saveGame(&oldData);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop, so it cannot run on into the rest of the test or the
        // teardown, which would delete the folder under the parent.
        if (child == 0) {
            for (;;)
                board.saveGame(&newData);
        }
        usleep(moment(random));
        kill(child, SIGKILL);
        int status = 0;
        // The file is read only once the child is known to be gone, as a signal just sent may not
        // have ended it yet.
        waitpid(child, &status, 0);
        auto now = file();
        EXPECT_TRUE(now == oldFile || now == newFile) << "seed " << seed << " round " << round;
        (now == oldFile ? sawOld : sawNew)++;
    }
    // The split shows whether the kills fell on both sides of the change; if one count is 0, the
    // moments tried only one of them.
    std::printf("%d kills: old file %d times, new file %d times\n", rounds, sawOld, sawNew);
}

} // namespace
