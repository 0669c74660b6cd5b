// Input scripts: the controller buttons of port 0, frame by frame, as text.
//
//   # comment
//   COUNT BUTTONS      buttons held for the next COUNT displayed frames
//
// BUTTONS is "-" for none or names joined by "+": LEFT RIGHT DOWN UP A B X Y START Z L R for
// the GameCube controller, WLEFT WRIGHT WDOWN WUP WA WB WMINUS WPLUS WHOME W1 W2 for the
// Wii Remote. CLOSE is no button: the window was closed then (a recording keeps it, so that
// its replay leaves the same way). WATCH is none either: the player asked to watch the route
// of the level in play then (the help card's key). MOUSE1 and MOUSE2 are the mouse's left and
// right buttons. Frames count from 1; after the last line nothing is held.
//
// Two fields may follow, for the level editor's mouse and keyboard:
//
//   COUNT BUTTONS @X,Y 'TEXT
//
// @X,Y puts the mouse at picture pixel X,Y (@- outside the picture) from then on. 'TEXT is typed
// at the first of the COUNT frames: its characters as they are, ^Z for Ctrl+Z (any letter), and
// \23 for the character of hexadecimal code 23 ('#', a space, '\' and '^' are written so).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The window was closed: kept in the Wii Remote word of a script, at a bit no button has.
constexpr uint32_t kWindowClosed = 1u << 31;
// The player asked to watch the level's route: kept the same way, at the bit below.
constexpr uint32_t kWatchAsked = 1u << 30;
// The mouse's buttons, kept the same way.
constexpr uint32_t kPointerLeft = 1u << 29;
constexpr uint32_t kPointerRight = 1u << 28;
constexpr uint32_t kPointerButtons = kPointerLeft | kPointerRight;

struct InputSegment {
    long count;
    uint16_t pad;                     // GameCube controller bits
    uint32_t wpad;                    // Wii Remote bits
    int pointerX = -1, pointerY = -1; // the mouse over the picture; -1 outside
    std::string typed;                // typed at the segment's first frame
};

class InputScript {
  public:
    // Parses text; on a bad line returns false with one message naming the line.
    bool parse(const std::string &text, std::string &error);
    bool load(const std::string &path, std::string &error);

    // Buttons held at frame k (from 1); none past the end.
    void buttonsAt(long frame, uint16_t &pad, uint32_t &wpad) const;
    // The mouse's place at frame k (where the script last put it), and what is typed then.
    void pointerAt(long frame, int &x, int &y) const;
    std::string typedAt(long frame) const;
    long totalFrames() const { return total; }
    // The script's lines in order, each as a segment: its count and buttons, the mouse where it
    // stands then and what it types.
    size_t segmentCount() const { return lines.size(); }
    InputSegment segment(size_t i) const;
    // The bytes the script holds in memory, as its arrays are allocated: 8 a line and 8 for
    // every 64 lines, 8 more for a line that moves the mouse or types, and the typed text.
    size_t bytesUsed() const;

  private:
    // A line of the script: its frames and its buttons, the GameCube controller's and the Wii
    // Remote's packed in one word. A script of 64 MiB may have 16 million lines of 4 bytes, so
    // a line takes 8; the rarer mouse places and typed text are kept apart.
    struct Line {
        uint32_t count; // at most 100,000,000
        uint32_t buttons;
    };
    struct PointerMove {
        uint32_t line; // from this line on
        int16_t x, y;  // -1 outside the picture
    };
    struct Typing {
        uint32_t line;
        uint32_t end; // its text is typedText from the previous Typing's end to this
    };
    // Parsing: BEGIN sizes the arrays for the lines counted, TAKELINE reads one line (LINENR from
    // 1), FINISH lets go of what is spare.
    void begin(size_t lineCount, size_t markedCount);
    bool takeLine(std::string &line, int lineNr, std::string &error);
    bool finish();
    // The line that holds FRAME (1 to total), and the frames before it.
    size_t lineAt(long frame, long &before) const;
    void pointerOf(size_t line, int &x, int &y) const;
    std::string typedOf(size_t line) const;

    std::vector<Line> lines;
    // The last frame of each block of kBlockLines lines, to find a frame's line quickly.
    static constexpr size_t kBlockLines = 64;
    std::vector<long> blockEnds;
    std::vector<PointerMove> moves;
    std::vector<Typing> typing;
    std::string typedText;
    long total = 0;
};

// Writes the per-frame buttons of a run as an input script, runs of equal words joined.
class InputRecorder {
  public:
    void add(uint16_t pad, uint32_t wpad, int pointerX = -1, int pointerY = -1,
             const std::string &typed = "");
    std::string text(const std::string &header) const;

  private:
    std::vector<InputSegment> segs;
};

std::string buttonNames(uint16_t pad, uint32_t wpad);
// Typed text as a script writes it after its quote, and back; false for a bad escape.
std::string typedField(const std::string &typed);
bool parseTypedField(const std::string &field, std::string &typed);
