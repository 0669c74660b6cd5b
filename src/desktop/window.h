// The desktop's window: the console picture scaled with its aspect kept (sharp, integer or
// smooth), the window's size and place remembered while it is a window, fullscreen on and off.
#pragma once

#include "settings.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

class GameWindow {
  public:
    // Opens a window for WIDTH x HEIGHT pictures: SCALE times that size when above 0, else as
    // SETTINGS remember it, else the largest whole multiple that leaves a tenth of the desktop
    // free. FULLSCREEN starts it filling the screen.
    bool open(int width, int height, int scale, bool fullscreen, const Settings &settings,
              std::string &error);
    void close();
    bool isOpen() const { return window_ != nullptr; }

    // Draws WIDTH x HEIGHT pixels into the window in MODE.
    void render(const uint32_t *pixels, int width, int height, Scaling mode);
    // The size of the window's drawing area, for a page that sizes its canvas itself.
    void resize(int width, int height);
    void size(int &width, int &height) const;
    // The picture's pixel under the window's point WX,WY (as mouse events give it), as the
    // last picture was drawn; false when the point is beside the picture.
    bool toPicture(int wx, int wy, int &px, int &py) const;

    bool fullscreen() const;
    void toggleFullscreen();
    // Remembers the window's place and size while it is a window, not while it fills the screen.
    void noteWindowed();
    // Writes the window's size and place into SETTINGS where they changed, naming them in
    // CHANGED.
    void remember(Settings &settings, std::vector<std::string> &changed) const;

  private:
    static SDL_Rect centred(int outW, int outH, int w, int h);
    static bool onSomeDisplay(int x, int y, int w, int h);

    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
    SDL_Texture *upscaled_ = nullptr; // the picture at a whole multiple (sharp scaling)
    int upscaledFactor_ = 0;
    SDL_Rect drawnAt_ = {0, 0, 0, 0}; // where the last picture went, in the output's pixels
    int drawnW_ = 0, drawnH_ = 0;     // its size in its own pixels
    int createdW_ = 0, createdH_ = 0;
    int windowedW_ = 0, windowedH_ = 0, windowedX_ = 0, windowedY_ = 0;
    bool placeKnown_ = false;
};
