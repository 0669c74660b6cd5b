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

// The ball's badge (a tile) for a window to draw beside the picture at X, Y, W x H large while
// the colour marks are off; null for none. The console layer turns the tile's texels into the
// ARGB pixels the host's door takes (HostServices::showingBadge), made again only when the
// badge changes; whether a window wants it is HostServices::Feature::Badge. Everything else the
// game asks of its host goes through that door (host/services.h) directly.
struct tile;
void game_showBadge(const struct tile *badge, int x, int y, int w, int h);

// The game's entry, called by __crtmain; it never returns.
int main_game(int argc, char **argv);
// Called once when the program leaves (game_exit), before anything shuts down.
void game_setBeforeExit(void (*hook)(void));

// The level editor's entry, called by __crtmain instead when the run edits a level (--edit).
int main_editor(int argc, char **argv);
