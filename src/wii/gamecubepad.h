// Controllers: the GameCube controller and the Wii Remote of a port merged into one button
// word in the GameCube controller's bit layout.
#pragma once

#include "kit/ogc.h"

// The buttons the game reads, with the GameCube controller's bits.
enum {
    BUTTON_LEFT = PAD_BUTTON_LEFT,
    BUTTON_RIGHT = PAD_BUTTON_RIGHT,
    BUTTON_DOWN = PAD_BUTTON_DOWN,
    BUTTON_UP = PAD_BUTTON_UP,
    BUTTON_A = PAD_BUTTON_A,
    BUTTON_Y = PAD_BUTTON_Y,
    BUTTON_START = PAD_BUTTON_START,
};

extern "C" {
void initializeController(void);
int readPad(int port);
void rumblePad(int port, int on);
void exitController(void);
}
