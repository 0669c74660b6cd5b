// What the host run offers the game's side of the program: the console layer (src/wii), which
// passes it on to the game, and the level editor and its verdict (src/levels). To the console
// layer: the level to start on, the frame trace, the number of the frame being built, the level
// being shown, the colour marks and the ball's badge, the sound's volumes, the mixer's work while
// a window waits, the way out when the player closes the window, and the playing of a level's
// route for the player to watch. To the editor: what it opens, saving its levels, threads or a
// judge elsewhere for its verdict, the mouse, what was typed and the clipboard, a level held for
// its play-test, what it shows for a page to read, the data folder and files named on the command
// line. Nothing else of the host is visible there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The level to start on (--level N), or 0.
int HOST_StartLevel(void);

// Displayed frames so far (the flip of frame k makes this k).
int HOST_FramesShown(void);

// True when a frame trace was asked for; HOST_TraceLine writes one line of it.
bool HOST_TraceWanted(void);
void HOST_TraceLine(const std::string &json);

// What the game shows in the frame being built: the level in play (-1 on the title and its
// menus; the game numbers its levels from 0). A window draws its number beside the picture.
void HOST_ShowingLevel(int level);
// The level the game last showed (as HOST_ShowingLevel told it; -1 before any).
int HOST_LevelShown(void);

// What the game does while a window waits for the next frame's time: it keeps the sound's
// blocks filled, so that the sound plays on without gaps when frames come less often.
void HOST_SetWaitWork(void (*work)(void));
// Whether the colour marks are on (--colour-marks, the settings file, a key while playing): the
// game then draws its blocks from the marked tiles and shows the ball's badge.
bool HOST_ColourMarks(void);

// The ball's badge for a window to draw beside the picture while the colour marks are off (the
// game draws it itself while they are on): ARGB pixels, WIDTH x HEIGHT, shown at X, Y in the
// picture SHOWNWIDTH x SHOWNHEIGHT large; null ARGB for none. Whether a window wants it at all:
// a run without one never loads it.
void HOST_ShowingBadge(const uint32_t *argb, int width, int height, int x, int y, int shownWidth,
                       int shownHeight);
bool HOST_BadgeWanted(void);

// The player's volumes of the music and of the effects, in per cent: a window's settings; 100
// each in a headless run, whose sound (--audio-out) is so the game's own mix.
void HOST_SoundVolumes(int *music, int *effects);

// How the console leaves as the home button makes it: the host calls LEAVE when the window is
// closed in a frame where the game reads no controller, rather than keep the player waiting.
void HOST_SetLeave(void (*leave)(void));

// Watching a level's route (the help card's key, or WATCH in an input script). The game tells
// which levels have a route; the host tells when the player asked to watch one.
void HOST_SetRouteCheck(bool (*hasRoute)(int level));
// Whether the player asked to watch the route of the level in play since the last call.
bool HOST_WatchAsked(void);
// Plays ROUTE (an input script) from its frame FIRST on as the buttons of port 0, while the game
// shows it. Its frames are shown but not counted, traced, recorded or shot, so that the game
// in progress goes on afterwards as if they had never been. False, with a line printed, when
// the route cannot be read.
bool HOST_BeginWatch(const std::string &route, long first);
// Whether the route still plays: false once its last frame has been shown, or the player stopped
// it (START, the Escape key).
bool HOST_Watching(void);
void HOST_EndWatch(void);

// The level editor (--edit): whether the run is one, and what it opens ("" a new level, a
// level number, or a file's name).
bool HOST_Editing(std::string &what);
// Keeps a level the editor made: as the file PATH when it is not empty, else as the next free
// levels/levelN (N from 34) of the data folder, written aside and then put in place. True with
// the file's name in WHERE and its number in NUMBER (or -1 for a named file); false with the
// reason in ERROR, the old file then untouched.
bool HOST_SaveLevel(const std::vector<uint8_t> &file, const std::string &path, std::string &where,
                    int &number, std::string &error);
// Keeps FILE as the new file PATH, a name in the data folder's levels/ (made when missing),
// never over a file that is there: false with TAKEN set when one is, else false with the
// reason in ERROR when it cannot be written.
bool HOST_SaveNewLevel(const std::vector<uint8_t> &file, const std::string &path, bool &taken,
                       std::string &error);
// Whether the program may start threads: false in a page built without them, which stops at
// the first it tries.
bool HOST_ThreadsAvailable(void);
// Where the program has no threads, a front end may judge levels beside it (a page's Web Worker
// that runs the solver alone). HOST_JudgeElsewhere starts judging the level file FILE as level
// NR there, stopping the judging before; false where no judge is there. HOST_JudgedElsewhere
// fills NEWS with how far it has got, or with its verdict once DONE; false while it has nothing
// new to tell.
struct JudgedElsewhere {
    bool done = false;
    long statesSearched = 0;
    double seconds = 0;
    std::string line;  // when done: the verdict's line
    std::string route; // when done: the route found as a replay from the title, "" without one
};
bool HOST_JudgeElsewhere(int nr, const std::vector<uint8_t> &file);
void HOST_StopJudgingElsewhere(void);
bool HOST_JudgedElsewhere(JudgedElsewhere &news);
// Whether the run must be repeatable frame for frame (a headless run, which no clock paces):
// work the game does beside its frames must then be finished within the frame it starts in.
bool HOST_Repeatable(void);
// The mouse over the picture in this frame: its place in the picture's pixels and its buttons
// (1 left, 2 right); false when it is not over the picture.
bool HOST_Pointer(int &x, int &y, unsigned &buttons);
// What was typed for this frame: characters as typed, Ctrl+letter as its control code (^Z 26).
std::string HOST_TakeTyped(void);
// The clipboard's text: the window's, or the run's own where there is no window. False where
// the window shows the text for the player to copy themselves, or (HOST_Clipboard) asks the
// player to paste it, which then comes as a typed Ctrl+V with the text for the next call.
bool HOST_SetClipboard(const std::string &text);
bool HOST_Clipboard(std::string &text);
// Holds FILE as levels/levelNUMBER for the rest of the run, read before any folder's (the
// editor's play-test); an empty FILE lets the folders' level be read again.
void HOST_HoldLevel(int number, const std::vector<uint8_t> &file);
// The code of the level the editor shows, told every frame (a page's "Copy link" reads it with
// HOST_EditedLevel; "" when the run edits nothing).
void HOST_EditingLevel(const std::string &code);
std::string HOST_EditedLevel(void);
// The piece the editor draws with, told every frame as its legend letter ('.' for empty, which
// erases), or 0 when it places the ball's start (a page's touch bar reads it with
// HOST_EditingPiece, 0 outside the editor).
void HOST_EditingWith(char letter);
char HOST_EditingPiece(void);
// The game's data folder ($XDG_DATA_HOME/quenora, ~/.local/share/quenora); "" without one.
std::string HOST_DataFolder(void);
// Reads a level file named on the command line (at most LIMIT bytes); false with the reason,
// and with MISSING (when given) true when there is no such file.
bool HOST_ReadFile(const std::string &path, size_t limit, std::vector<uint8_t> &data,
                   std::string &error, bool *missing = nullptr);
