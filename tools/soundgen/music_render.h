// Turns the written score into sound with FluidSynth, offline and sample-accurately, and
// masters the result for looping playback.
#pragma once

#include "music_score.h"

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

// Renders the score through the sound font as interleaved stereo float at `rate`. Only the
// MIDI channels whose bit is set in `channelMask` play (all of them for the finished mix).
// Returns an empty vector and sets `error` on failure.
std::vector<float> renderScore(const Score &score, int rate, const std::string &soundfont,
                               uint32_t channelMask, std::string &error);

// EBU R128 / ITU-R BS.1770 integrated loudness of interleaved stereo, in LUFS.
double integratedLoudness(const std::vector<float> &stereo, int rate);

// Highest 4x-oversampled sample magnitude (an estimate of the true peak), linear.
double truePeak(const std::vector<float> &stereo);

// Mastering for the game: rumble filter, gain to `lufs`, a gentle true-peak limiter to
// `ceilingDb`, and a short fade at the very end so the loop seam is silent.
void masterForLoop(std::vector<float> &stereo, int rate, double lufs, double ceilingDb);

} // namespace soundgen
