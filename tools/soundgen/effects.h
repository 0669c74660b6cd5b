// The game's seven effects, each rendered at 48 kHz as two channels (the explosion's two
// channels are the same; it is written as mono). Levels are left to the caller, which
// brings every effect to its loudness.
#pragma once

#include "dsp.h"

namespace soundgen {
namespace sfx {

constexpr double kRate = 48000.0;

// A level is finished: a room full of people clapping, swelling in and thinning out.
Stereo applause(size_t frames);
// The ball hits a wall or a block that does not give: a soft, low thud.
Stereo balldrop(size_t frames);
// The ball takes a new colour: one short, clear beep.
Stereo beep(size_t frames);
// The ball pushes a block one cell: a springy boing.
Stereo boing(size_t frames);
// The ball zips away at the end of a level: a rising sweep.
Stereo zip(size_t frames);
// A block is destroyed: a soft sonar ping with a faint echo.
Stereo sonar(size_t frames);
// The ball hits a deadly block: a deep boom that rolls away.
Stereo explosion(size_t frames);

} // namespace sfx
} // namespace soundgen
