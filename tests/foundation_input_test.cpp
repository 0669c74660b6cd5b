// Controller input: the button word of a port, and input scripts.
#include "host/inputscript.h"
#include "host/testing.h"
#include "kit/ogc.h"
#include "support/tempdir.h"
#include "wii/gamecubepad.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Checks how the state of two controllers becomes one button word, and how input scripts are read,
// refused and recorded. The merge tests set both controllers and compare what readPad gives. The
// script tests parse text with InputScript and then ask it about single frames, counted from 1:
// the two button words, the mouse position and the typed text. InputRecorder goes the other way,
// and its text must pass through InputScript::parse and give the same frames again. Tables of
// cases drive the merge tests and the refused lines.
struct MergeCase {
    const char *name;
    unsigned pad;  // GameCube controller
    unsigned wpad; // Wii Remote
    int word;
};

class PadMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(PadMerge, GivesTheGameCubeWord) {
    const MergeCase &c = GetParam();
    HOST_StartHeadlessForTest();
    HOST_SetTestButtons(c.pad, c.wpad);
    EXPECT_EQ(readPad(0), c.word);
    EXPECT_EQ(readPad(1), 0) << "only port 0 has controllers";
}

// The words are joined bit by bit, not summed. In BothControllersAddUp both sides hold A: 0x0100 +
// 0x0100 would be 0x0200, which is B, while the expected word has A once. In RemoteAllMapped the
// expected number is START, Y, A and the four directions; buttons 1 and 2 are held as well and
// must leave no bit.
INSTANTIATE_TEST_SUITE_P(
    Pad, PadMerge,
    testing::Values(
        MergeCase{"Nothing", 0, 0, 0}, MergeCase{"RemoteUp", 0, WPAD_BUTTON_UP, PAD_BUTTON_UP},
        MergeCase{"RemoteDown", 0, WPAD_BUTTON_DOWN, PAD_BUTTON_DOWN},
        MergeCase{"RemoteLeft", 0, WPAD_BUTTON_LEFT, PAD_BUTTON_LEFT},
        MergeCase{"RemoteRight", 0, WPAD_BUTTON_RIGHT, PAD_BUTTON_RIGHT},
        MergeCase{"RemoteMinusIsStart", 0, WPAD_BUTTON_MINUS, PAD_BUTTON_START},
        MergeCase{"RemoteAIsA", 0, WPAD_BUTTON_A, PAD_BUTTON_A},
        MergeCase{"RemoteBIsY", 0, WPAD_BUTTON_B, PAD_BUTTON_Y},
        MergeCase{"RemoteOneAndTwoUnmapped", 0, WPAD_BUTTON_1 | WPAD_BUTTON_2, 0},
        MergeCase{"RemoteAllMapped", 0,
                  WPAD_BUTTON_UP | WPAD_BUTTON_DOWN | WPAD_BUTTON_LEFT | WPAD_BUTTON_RIGHT |
                      WPAD_BUTTON_MINUS | WPAD_BUTTON_A | WPAD_BUTTON_B | WPAD_BUTTON_1 |
                      WPAD_BUTTON_2,
                  0x1000 | 0x0800 | 0x0100 | 0x000F},
        MergeCase{"GameCubePassesThrough",
                  PAD_BUTTON_B | PAD_BUTTON_X | PAD_TRIGGER_L | PAD_TRIGGER_R | PAD_BUTTON_A, 0,
                  PAD_BUTTON_B | PAD_BUTTON_X | PAD_TRIGGER_L | PAD_TRIGGER_R | PAD_BUTTON_A},
        MergeCase{"BothControllersAddUp", PAD_BUTTON_LEFT | PAD_BUTTON_A,
                  WPAD_BUTTON_RIGHT | WPAD_BUTTON_A,
                  PAD_BUTTON_LEFT | PAD_BUTTON_RIGHT | PAD_BUTTON_A}),
    [](const testing::TestParamInfo<MergeCase> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- input scripts

struct Held {
    long frame;
    unsigned pad;
    unsigned wpad;
};

TEST(InputScript, HoldsEachLineForItsFrames) {
    InputScript s;
    std::string error;
    // The text mixes what a parser may trip over: a comment line, an empty line, leading blanks, a
    // tab between the fields, a comment behind the buttons and a CR before the newline. None of
    // these may count as frames, so the total is 2 + 3 + 1 + 1 = 7.
    ASSERT_TRUE(s.parse("# title\n"
                        "\n"
                        "2 -\n"
                        "  3\tA+WB   # choose\r\n"
                        "1 LEFT+RIGHT+UP+DOWN+B+X+Y+START+Z+L+R\n"
                        "1 WLEFT+WRIGHT+WDOWN+WUP+WA+WMINUS+WPLUS+WHOME+W1+W2\n",
                        error))
        << error;
    EXPECT_EQ(s.totalFrames(), 7);
    // Line "3 A+WB" covers frames 3 to 5, so both its ends are looked at. Frame 6 holds every
    // GameCube name but A: 0x1E00 for START, Y, X and B, plus 0x7F for L, R, Z and the directions.
    // Frame 7 does the same for the remote without WB. Frames 0 and 8 lie outside the script and
    // hold nothing.
    const Held expected[] = {
        {0, 0, 0},           {1, 0, 0},      {2, 0, 0},      {3, 0x0100, 0x0004},
        {5, 0x0100, 0x0004}, {6, 0x1E7F, 0}, {7, 0, 0x1F9B}, {8, 0, 0},
    };
    for (const Held &h : expected) {
        // The words start with bits set, so a call that left them alone would fail on the frames
        // where nothing is held.
        uint16_t pad = 0xFFFF;
        uint32_t wpad = 0xFFFF;
        s.buttonsAt(h.frame, pad, wpad);
        EXPECT_EQ(pad, h.pad) << "frame " << h.frame;
        EXPECT_EQ(wpad, h.wpad) << "frame " << h.frame;
    }
}

struct BadLine {
    const char *name;
    const char *line;
};

// A frame count and a button, then a comment that goes on past any line a script needs.
const std::string longLine = "3 A # " + std::string(1100, '-');

class InputScriptBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(InputScriptBadLine, NamesTheLine) {
    InputScript s;
    std::string error;
    std::string text = std::string("# ok so far\n10 A\n") + GetParam().line + "\n5 -\n";
    EXPECT_FALSE(s.parse(text, error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The lines fail for different reasons: a count that is missing, not positive, not a number or,
// with twenty nines, beyond 64 bits; a button list with a wrong name or a stray plus; and mouse or
// typing fields that are malformed, repeated or in the wrong order. HOME is refused although WHOME
// is a name. longLine is a namespace constant, so the pointer from c_str() stays valid for the
// whole run.
INSTANTIATE_TEST_SUITE_P(
    InputScript, InputScriptBadLine,
    testing::Values(
        BadLine{"CountMissing", "A"}, BadLine{"ButtonsMissing", "3"},
        BadLine{"SwappedFields", "A 3"}, BadLine{"ZeroCount", "0 A"},
        BadLine{"NegativeCount", "-2 A"}, BadLine{"CountWithLetters", "3x A"},
        BadLine{"CountTooBig", "99999999999999999999 A"}, BadLine{"LowerCaseName", "3 a"},
        BadLine{"UnknownName", "3 HOME"}, BadLine{"TrailingPlus", "3 A+"},
        BadLine{"LeadingPlus", "3 +A"}, BadLine{"DoublePlus", "3 A++B"},
        BadLine{"DashWithName", "3 -+A"}, BadLine{"SpaceInList", "3 A + B"},
        BadLine{"ThirdField", "3 A B"}, BadLine{"LongerThanAnyScriptNeeds", longLine.c_str()},
        BadLine{"MouseWithoutComma", "3 A @12"}, BadLine{"MouseNotANumber", "3 A @x,1"},
        BadLine{"MouseBeyondAnyPicture", "3 A @5000,1"}, BadLine{"MouseTwice", "3 A @1,2 @3,4"},
        BadLine{"MouseAfterTyping", "3 A 'x @1,2"}, BadLine{"CtrlWithoutLetter", "3 A '^1"},
        BadLine{"EscapeCutShort", "3 A 'a\\4"}, BadLine{"EscapeNotHex", "3 A '\\zz"}),
    [](const testing::TestParamInfo<BadLine> &i) { return std::string(i.param.name); });

// A quoted piece of a bad line shows the bytes a terminal would act on as escapes.
TEST(InputScript, ErrorShowsControlBytesEscaped) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(s.parse("3 A\x1b[2J\n", error));
    // The escape byte must come out as the four plain characters \x1B, with the printable rest of
    // the piece unchanged.
    EXPECT_NE(error.find("'A\\x1B[2J'"), std::string::npos) << error;
}

// Only a regular file is a script: a FIFO would wait for a writer for ever, a device read
// without end.
TEST(InputScript, LoadRefusesWhatIsNotAFile) {
    support::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    dir.makeDir("folder");
    for (const std::string &path :
         {dir.file("fifo"), std::string("/dev/zero"), dir.file("folder")}) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.load(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A script costs about its size in memory: a line of the 64 MiB a script may have takes 8
// bytes (a recording's shortest line has 4), a mouse place or typed text a few more. The
// segments took 64 bytes each, 1.2 GB for a script of 64 MiB. Loading reads the file a piece at
// a time (never the whole text held), and gives what parsing its text gives.
TEST(InputScript, CostsAboutItsSizeInMemory) {
    const char *shapes[] = {
        "1 A\n1 -\n",                                 // the shortest lines there are
        "12 LEFT+A+WHOME+CLOSE\n300 -\n",             // every kind of button bit
        "5 MOUSE1 @320,240 'ab^Z\n2 - @-\n1 WATCH\n", // the mouse and typing
    };
    support::TempDir dir;
    for (const char *shape : shapes) {
        SCOPED_TRACE(shape);
        std::string text;
        while (text.size() < (1u << 20))
            text += shape;
        dir.write("script.txt", text);
        InputScript parsed, loaded;
        std::string error;
        ASSERT_TRUE(parsed.parse(text, error)) << error;
        ASSERT_TRUE(loaded.load(dir.file("script.txt"), error)) << error;
        EXPECT_LE(parsed.bytesUsed(), text.size() * 2 + text.size() / 16);
        EXPECT_EQ(loaded.bytesUsed(), parsed.bytesUsed());

        ASSERT_EQ(loaded.segmentCount(), parsed.segmentCount());
        ASSERT_EQ(loaded.totalFrames(), parsed.totalFrames());
        for (size_t i = 0; i < parsed.segmentCount(); i++) {
            const InputSegment a = parsed.segment(i), b = loaded.segment(i);
            ASSERT_TRUE(a.count == b.count && a.pad == b.pad && a.wpad == b.wpad &&
                        a.pointerX == b.pointerX && a.pointerY == b.pointerY && a.typed == b.typed)
                << "segment " << i;
        }
        // The last lines read as they were written.
        InputScript tail;
        ASSERT_TRUE(tail.parse(shape, error));
        const long last = parsed.totalFrames() - tail.totalFrames();
        for (long f = 1; f <= tail.totalFrames(); f++) {
            uint16_t pad, tailPad;
            uint32_t wpad, tailWpad;
            int x, y, tailX, tailY;
            loaded.buttonsAt(last + f, pad, wpad);
            tail.buttonsAt(f, tailPad, tailWpad);
            loaded.pointerAt(last + f, x, y);
            tail.pointerAt(f, tailX, tailY);
            EXPECT_TRUE(pad == tailPad && wpad == tailWpad && x == tailX && y == tailY) << f;
            EXPECT_EQ(loaded.typedAt(last + f), tail.typedAt(f)) << f;
        }
    }
}

// A bad line of a file read in pieces is named as in its text: a line cut by a piece's end, one
// longer than a line may be across pieces, and the last one without a newline.
TEST(InputScript, LoadNamesABadLineAsParsingDoes) {
    std::string good; // up to 4 bytes before the first piece's end (64 KiB)
    for (int i = 0; i < 16383; i++)
        good += "1 A\n";
    support::TempDir dir;
    for (const std::string &bad : {std::string(1100, '1') + " A\n1 -\n",
                                   std::string("3 HOME\n1 -\n"), std::string("3 A B")}) {
        const std::string text = good + bad;
        dir.write("script.txt", text);
        InputScript parsed, loaded;
        std::string parseError, loadError;
        EXPECT_FALSE(parsed.parse(text, parseError));
        EXPECT_FALSE(loaded.load(dir.file("script.txt"), loadError));
        EXPECT_NE(parseError.find("line 16384:"), std::string::npos) << parseError;
        EXPECT_EQ(loadError, dir.file("script.txt") + ": " + parseError);
    }
}

// The level editor's mouse and keyboard: the mouse stays where a line put it until another
// moves it; typed text comes at the first frame of its line only, Ctrl+letter as its control code.
TEST(InputScript, MouseStaysAndTypingComesOnce) {
    InputScript s;
    std::string error;
    // The lines cover frames 1-2, 3-5, 6-7, 8 and 9. The typed field reads as '0', then ^Z as byte
    // 0x1A, then \23 as the hex code of '#', the character that otherwise opens a comment. "@-"
    // takes the mouse away again.
    ASSERT_TRUE(s.parse("2 -\n"
                        "3 MOUSE1 @100,200 '0^Z\\23\n"
                        "2 -\n"
                        "1 MOUSE2 @-\n"
                        "1 - @7,8\n",
                        error))
        << error;
    struct Frame {
        long frame;
        int x, y;
        const char *typed;
        uint32_t wpad;
    };
    // The position -1,-1 means no mouse. Frame 6 has no mouse field and keeps 100,200 but not the
    // button, which belongs to its own line only. Mouse buttons arrive in the wpad word.
    const Frame frames[] = {
        {1, -1, -1, "", 0},
        {3, 100, 200, "0\x1a#", kPointerLeft},
        {4, 100, 200, "", kPointerLeft},
        {6, 100, 200, "", 0},
        {8, -1, -1, "", kPointerRight},
        {9, 7, 8, "", 0},
        {12, 7, 8, "", 0}, // after the script: where it was left, nothing typed
    };
    for (const Frame &f : frames) {
        int x, y;
        s.pointerAt(f.frame, x, y);
        EXPECT_EQ(x, f.x) << "frame " << f.frame;
        EXPECT_EQ(y, f.y) << "frame " << f.frame;
        EXPECT_EQ(s.typedAt(f.frame), f.typed) << "frame " << f.frame;
        uint16_t pad;
        uint32_t wpad;
        s.buttonsAt(f.frame, pad, wpad);
        EXPECT_EQ(wpad, f.wpad) << "frame " << f.frame;
    }
}

// Every byte typed is written so that it reads back the same.
TEST(InputScript, TypedTextReadsBackAsWritten) {
    std::string all;
    for (int c = 1; c < 256; c++)
        all += (char)c;
    const std::string field = typedField(all);
    // A blank or tab would end the field, '#' would open a comment and a newline would end the
    // line, so none may appear unescaped.
    EXPECT_EQ(field.find_first_of(" #\t\n"), std::string::npos) << field;
    std::string back;
    ASSERT_TRUE(parseTypedField(field, back));
    EXPECT_EQ(back, all);
}

TEST(InputScript, RecorderWritesAScriptThatReadsBack) {
    InputRecorder rec;
    const uint16_t pads[] = {0, 0, 0x0100, 0x0100, 0x0100, 0, 0x0011};
    const uint32_t wpads[] = {0, 0, 0, 0, 0x0080, 0, 0x1000};
    for (int i = 0; i < 7; i++)
        rec.add(pads[i], wpads[i]);
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.parse(rec.text("# header\n"), error)) << error;
    ASSERT_EQ(s.totalFrames(), 7);
    EXPECT_EQ(s.segmentCount(), 5u) << "runs of equal words are joined";
    for (int i = 0; i < 7; i++) {
        uint16_t pad;
        uint32_t wpad;
        s.buttonsAt(i + 1, pad, wpad);
        EXPECT_EQ(pad, pads[i]);
        EXPECT_EQ(wpad, wpads[i]);
    }
}

// A recording of the editor keeps where the mouse was, its buttons, and what was typed.
TEST(InputScript, RecorderKeepsTheMouseAndTyping) {
    InputRecorder rec;
    rec.add(0, 0);
    rec.add(0, 0, 10, 20);
    rec.add(0, kPointerLeft, 10, 20, "a");
    // Same buttons and place as the frame before but no text, so the "a" must not come back a
    // second time.
    rec.add(0, kPointerLeft, 10, 20);
    // Ctrl+Z, a blank and '#': the recorder has to escape them for the line to parse.
    rec.add(0, 0, 11, 20, std::string("\x1a #", 3));
    // The mouse stays where a line put it, so its leaving has to be written too; otherwise frame 6
    // would read back 11 instead of -1.
    rec.add(0, 0, -1, -1);
    InputScript s;
    std::string error;
    const std::string text = rec.text("");
    ASSERT_TRUE(s.parse(text, error)) << error << "\n" << text;
    ASSERT_EQ(s.totalFrames(), 6);
    const int xs[] = {-1, 10, 10, 10, 11, -1};
    const char *typed[] = {"", "", "a", "", "\x1a #", ""};
    for (int i = 0; i < 6; i++) {
        int x, y;
        s.pointerAt(i + 1, x, y);
        EXPECT_EQ(x, xs[i]) << i;
        EXPECT_EQ(s.typedAt(i + 1), typed[i]) << i;
    }
}

} // namespace
