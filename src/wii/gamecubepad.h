// Controllers: the GameCube controller and the Wii Remote of a port merged into one button
// word in the GameCube controller's bit layout.
#pragma once

enum {
    BUTTON_LEFT = 0x0001,
    BUTTON_RIGHT = 0x0002,
    BUTTON_DOWN = 0x0004,
    BUTTON_UP = 0x0008,
    BUTTON_A = 0x0100,
    BUTTON_Y = 0x0800,
    BUTTON_START = 0x1000,
};

extern "C" {
void initializeController(void);
int readPad(int port);
void rumblePad(int port, int on);
void exitController(void);
}
