// The player's ball: bounces by itself, is steered sideways, explodes and zips away.
#pragma once

#include "playrules.h"
#include "res/tiles.h"

class Ball {
  public:
    Ball();
    static void initialize();
    // A new ball, on the same pad and screen place: what a level's start puts in play.
    void startOver();

    void setPosition(int x, int y);
    void setColor(int color) { ball_color = color; }
    int getColor() const { return ball_color; }
    void setDirection(int direction) { y_dir = direction; }
    void getPosition(int *x, int *y) const {
        *x = ball_x;
        *y = ball_y;
    }
    void getDifference(int *x_diff, int *y_diff) const {
        *x_diff = last_x - ball_x;
        *y_diff = last_y - ball_y;
    }
    int getWidth() const { return playrules::kBallSize; }
    int getHeight() const { return playrules::kBallSize; }
    void setScreenOffset(int x, int y) {
        soff_x = x;
        soff_y = y;
    }
    void setPad(int nr) { padnr = nr; }

    void move(int diff_x, int maxx, int maxy);
    void redirectX(int direction);
    void redirectY();
    // Draws the ball (or its explosion or zip) and moves the animations on by a frame; DRAW
    // false moves them on only. Returns -1 when an explosion has just ended.
    int paint(bool draw = true);
    // EFFECTS false: without the sound and the rumble (a silent board's ball).
    void makeExplode(bool effects = true);
    void makeZip(bool effects = true);
    // Ends a zip at once (a finished level whose finish is called off).
    void stopZip() {
        ziping = 0;
        zipValue = 0;
    }
    int isExplosion() const { return exploding; }
    int isZip() const { return ziping; }
    int explosion_paint(bool draw = true);
    int zip_paint(bool draw = true);

    static tile_t *balls;
    static tile_t *explosion;
    static tile_t *zip;

    // Read by the frame trace of the host run.
    int getYDir() const { return y_dir; }

  private:
    void paintBall();
    void paintFrame(tile_t *frame);

    int ball_x, ball_y;
    int last_x, last_y;
    int ball_color;
    int y_dir;
    int redirCounter;
    int redirValue;
    int zipValue;
    int explosionValue;
    int exploding;
    int ziping;
    int soff_x, soff_y;
    int padnr;
};
