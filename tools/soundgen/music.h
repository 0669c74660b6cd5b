// The background music "drift2005": note events written out in code, rendered with
// FluidSynth and a General MIDI sound font.
#pragma once

#include <string>
#include <vector>

namespace soundgen {

// Renders the whole piece once: interleaved stereo float samples (left, right) at `rate`
// frames per second, within [-1, 1], made to be played in a loop. On failure returns an
// empty vector and sets `error` to one line naming the problem.
std::vector<float> renderMusic(int rate, const std::string &soundfont, std::string &error);

} // namespace soundgen
