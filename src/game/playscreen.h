// The screen a board plays in, as far as play depends on it.
#pragma once

// A pushed block slides in screen units, so a cell's size in them tells how many frames the
// slide takes; the frame buffer's size bounds the ball's moves. The game plays in the video mode
// in use; the level solver hands its board the NTSC one, which the replays and its routes are
// played in, and so depends on no video mode of the process it runs in.
struct PlayScreen {
    int cellWidth, cellHeight; // the screen units one cell of the field covers
    int width, height;         // the frame buffer's, in pixels

    // NTSC: square cells on 640 x 480.
    static PlayScreen ntsc();
    // The video mode in use (screen_tile_width and _height, the console layer's vmode).
    static PlayScreen inUse();
};
