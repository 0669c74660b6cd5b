/*
 * Moves and draws the ball and runs its explosion and zip. Positions are in level units, sixteen
 * to a cell, and are scaled to screen pixels only when drawn. move changes the position, while
 * paint draws it and advances the animation counters, so paint has to be called on frames without
 * a picture too. makeExplode and makeZip just start a counter; paint then carries it to its end.
 */
#include "ball.h"

#include "audio/audio.h"
#include "blockcode.h"
#include "board.h"
#include "playrules.h"
#include "wii/gamecubegraphic.h"
#include "wii/gamecubepad.h"
#include "wii/texture.h"

// The tile sets are static, so copying a Ball, as the board does to save and restore play, copies
// no pictures.
tile_t *Ball::balls = nullptr;
tile_t *Ball::explosion = nullptr;
tile_t *Ball::zip = nullptr;

namespace {
using namespace playrules;
const int explosionTiles = 16;
const int zipTiles = 8;

// Gives every texel of a tile set an alpha from its brightness: (r + g + b) / divisor.
void alphaFromBrightness(tile_t *set, int count, int divisor) {
    for (int i = 0; i < count; i++) {
        tile_t &t = set[i];
        if (!t.b)
            continue;
        for (int n = 0; n < t.w * t.h; n++) {
            rgb_color_t c = getRGBColor(t.b[n]);
            // With divisor 2 a white texel gives 765 / 2 = 382, held to 255; with 6 it gives 127,
            // about half opaque. Black becomes fully transparent.
            int a = (c.r + c.g + c.b) / divisor;
            c.a = (uint8_t)(a > 255 ? 255 : a);
            t.b[n] = getNativeColor(c);
        }
    }
}
} // namespace

Ball::Ball()
    : ball_x(0), ball_y(0), last_x(0), last_y(0), ball_color(0), y_dir(1), redirCounter(0),
      redirValue(0), zipValue(0), explosionValue(0), exploding(0), ziping(0), soff_x(0), soff_y(0),
      padnr(0) {}

void Ball::initialize() {
    // A ball of each colour in the corner of a 16 x 16 cell, drawn a texel to a level unit.
    balls = load_tiles("resources/balls.png", blockcode::kColours, 16, 16, kBallSize, kBallSize);
    explosion = load_tiles("resources/explosion.png", explosionTiles, 64, 64, 0, 0);
    if (explosion)
        alphaFromBrightness(explosion, explosionTiles, 2);
    zip = load_tiles("resources/zip.png", zipTiles, 32, 32, 0, 0);
    if (zip)
        alphaFromBrightness(zip, zipTiles, 6);
}

// Colour and position go back to 0, so both have to be set again afterwards.
void Ball::startOver() {
    Ball fresh;
    fresh.soff_x = soff_x;
    fresh.soff_y = soff_y;
    fresh.padnr = padnr;
    *this = fresh;
}

// The last position moves along, so getDifference reports no jump, and a rebound under way is
// dropped.
void Ball::setPosition(int x, int y) {
    ball_x = last_x = x;
    ball_y = last_y = y;
    redirCounter = 0;
}

void Ball::move(int diff_x, int maxx, int maxy) {
    // During a rebound the steering in diff_x is ignored and redirValue moves the ball instead.
    if (redirCounter != 0) {
        redirCounter--;
        ball_x += redirValue;
    } else {
        ball_x += diff_x;
    }
    // The sides stop the ball; the top and bottom turn it.
    if (ball_x + kBallSize > maxx)
        ball_x = maxx - kBallSize;
    if (ball_x < 0)
        ball_x = 0;
    ball_y += y_dir;
    if (ball_y + kBallSize > maxy)
        redirectY();
    if (ball_y < 0)
        redirectY();
}

void Ball::redirectX(int direction) {
    redirValue = direction;
    redirCounter = kReboundFrames;
}

void Ball::redirectY() {
    // The direction turns first, so that the step back leads away from what was hit.
    y_dir = -y_dir;
    ball_y += kTurnBack * y_dir;
}

void Ball::paintBall() {
    // Without the ball tiles nothing is drawn; the ball still moves and counts.
    if (!balls || ball_color < 0 || ball_color >= blockcode::kColours)
        return;
    // Multiplies before dividing to keep the fraction: at 24 pixels a cell, position 10 gives 240
    // / 16 = 15, where 10 / 16 first would give 0.
    put_image_textured(ball_x * screen_tile_width / 16 + soff_x,
                       ball_y * screen_tile_height / 16 + soff_y, &balls[ball_color], 5,
                       balls[ball_color].w * screen_tile_width / 16,
                       balls[ball_color].h * screen_tile_height / 16, 1);
}

void Ball::paintFrame(tile_t *frame) {
    // Centres the frame on the ball, whatever the frame's size.
    int x = ball_x + kBallSize / 2 - frame->w / 2;
    int y = ball_y + kBallSize / 2 - frame->h / 2;
    put_image_textured(x * screen_tile_width / 16 + soff_x, y * screen_tile_height / 16 + soff_y,
                       frame, 6, frame->w * screen_tile_width / 16,
                       frame->h * screen_tile_height / 16, 1);
}

int Ball::paint(bool draw) {
    last_x = ball_x;
    last_y = ball_y;
    if (exploding)
        return explosion_paint(draw);
    if (ziping) {
        // The zip's -1 is dropped, because callers take a nonzero result for the end of an
        // explosion.
        zip_paint(draw);
        return 0;
    }
    if (draw)
        paintBall();
    return 0;
}

void Ball::makeExplode(bool effects) {
    // This rumble runs until the last step of explosion_paint turns it off.
    if (effects)
        rumblePad(padnr, 1);
    explosionValue = 0;
    exploding = 1;
    if (effects)
        playExplosion();
}

void Ball::makeZip(bool effects) {
    ziping = 1;
    zipValue = 0;
    if (effects)
        playZip();
}

int Ball::explosion_paint(bool draw) {
    int v = explosionValue;
    // Steps 0 to 4 still show the ball, 5 to 20 show tiles 0 to 15, and later steps draw nothing.
    if (draw && v >= 5 && v <= 20) {
        if (explosion)
            paintFrame(&explosion[v - 5]);
    } else if (draw && v < 5) {
        paintBall();
    }
    explosionValue = v + 1;
    if (v >= kExplosionFrames - 1) {
        exploding = 0;
        explosionValue = 0;
        rumblePad(padnr, 0);
        return -1;
    }
    return 0;
}

int Ball::zip_paint(bool draw) {
    int v = zipValue;
    // Runs the tiles forward and back: step 7 shows tile 7, step 8 tile 6, step 14 tile 0.
    // kZipFrames must therefore not exceed 15, or the index turns negative.
    int f = v <= 7 ? v : 14 - v;
    if (draw && zip)
        paintFrame(&zip[f]);
    zipValue = v + 1;
    if (zipValue > playrules::kZipFrames - 1) {
        ziping = 0;
        zipValue = 0;
        return -1;
    }
    return 0;
}
