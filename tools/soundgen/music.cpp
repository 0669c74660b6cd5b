// The background music "drift2005": the score is written in music_score.cpp, rendered with
// FluidSynth and mastered for endless looping in music_render.cpp.
#include "music.h"

#include "music_render.h"
#include "music_score.h"

namespace soundgen {

std::vector<float> renderMusic(int rate, const std::string &soundfont, std::string &error) {
    Score score = buildDriftScore();
    std::vector<float> out = renderScore(score, rate, soundfont, 0xFFFFu, error);
    if (out.empty())
        return out;
    // The game's MP3 measures about 0.4 LU quieter than this float mix, so aim a little above
    // -16 LUFS; keep the true peak well below -1 dBTP to leave room for the encoder's overshoot.
    masterForLoop(out, rate, -15.6, -2.5);
    return out;
}

} // namespace soundgen
