// Start-up, the per-frame flip and the exit.
#pragma once

#include <string>

extern "C" {
void __crtmain(void);
// Graphics, the log's first line and the memory-card service; the game starts its sound
// right after.
void game_setup(void);
void flip_buffers(void);
void game_exit(void);
// The shutdown both ways out share: graphics flushed, audio stopped, controllers released,
// system services down, interrupts off.
void game_shutdown(void);
}

// Called by flip_buffers just before the picture is shown (the host run's frame trace).
void setFlipHook(void (*hook)(void));

// What the host run adds to the start-up, handed to the game here: the level to start on
// (0 unless asked for), the frame trace, the number of the frame being built, where the game
// tells the level it shows, the colour marks, and the mixer's work while a window waits.
int game_startLevel(void);
bool game_traceWanted(void);
void game_traceLine(const char *line);
int game_frameNumber(void);
// WORK is done now and then while a window waits for the next frame's time (the mixer).
void game_setWaitWork(void (*work)(void));
// The ball's badge (a tile) for a window to draw beside the picture at X, Y, W x H large while
// the colour marks are off; null for none. game_badgeWanted tells whether a window wants it.
struct tile;
bool game_badgeWanted(void);
void game_showBadge(const struct tile *badge, int x, int y, int w, int h);
// The player's volumes of the music and of the effects, in per cent.
void game_soundVolumes(int *music, int *effects);
// The level in play in the frame being built, -1 when none (the title and its menus).
void game_showingLevel(int level);
// Whether the blocks are drawn with their colour marks; it may change from one frame to the next.
bool game_colourMarks(void);

// Watching a level's route (the help card): the game tells which levels have one, learns when
// the player asked to watch, and plays it on the buttons of port 0 from the route's frame FIRST
// while game_watching says it still plays. Those frames are shown and nothing else of the run
// counts them (the frame number, the trace, the input record).
void game_setRouteCheck(bool (*hasRoute)(int level));
bool game_watchAsked(void);
bool game_beginWatch(const std::string &route, long first);
bool game_watching(void);
void game_endWatch(void);

// The game's entry, called by __crtmain; it never returns.
int main_game(int argc, char **argv);
// Called once when the program leaves (game_exit), before anything shuts down.
void game_setBeforeExit(void (*hook)(void));

// The level editor's entry, called by __crtmain instead when the run edits a level (--edit).
int main_editor(int argc, char **argv);
