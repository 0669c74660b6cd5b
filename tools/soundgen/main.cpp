// soundgen: makes the game's sounds into a folder.
//
//   soundgen <output folder> [sound font]
//
// Writes the seven effects, synthesised here, and the music "drift2005", played by
// FluidSynth from a General MIDI sound font (Debian's fluid-soundfont-gm by default).
//
// Each effect is brought to the loudness it should have in the game once the game has
// divided it by its mixing divisor, and held under a true peak of -1 dBTP. Both are measured
// on the MP3 as decoded, since the coding itself takes a few tenths of a dB away and adds
// peaks of its own. Every file is read back and its frames checked; any problem makes the
// program fail.
#include "audio/audio.h"
#include "effects.h"
#include "encode.h"
#include "music.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace soundgen;

namespace {

struct Effect {
    const char *name;
    sfx::Stereo (*render)(size_t frames);
    int mp3Frames; // whole file, LAME's delay and padding included
    int channels;  // 1: the left channel is written as mono (the game plays it on both)
    int kbps;
    double gameLufs; // loudness heard in the game, as sfx::loudness measures it
    int divisor;     // the game divides the effect's samples by this before mixing
    // The limiter's look-ahead and recovery: slow on tones, so it rides the level smoothly
    // instead of bending the wave, quick on claps so the crowd does not duck after each one.
    double attackMs, releaseMs;
};

// Loudest first. The music sits at about -22 LUFS in the game; the effects that come all
// the time (walls, destroyed blocks) stay below it, the rare big moments above.
const Effect kEffects[] = {
    {"explosion.mp3", sfx::explosion, 119, 1, 64, -16.0, EXPLOSION_VOLUME, 5.0, 250.0},
    {"applause.mp3", sfx::applause, 258, 2, 128, -18.0, APPLAUSE_VOLUME, 0.7, 20.0},
    {"zip.mp3", sfx::zip, 28, 2, 128, -18.0, ZIP_VOLUME, 5.0, 150.0},
    {"beep11.mp3", sfx::beep, 9, 2, 128, -20.0, COLORCHANGE_VOLUME, 5.0, 150.0},
    {"boing1.mp3", sfx::boing, 28, 2, 128, -20.0, BLOCKMOVE_VOLUME, 5.0, 150.0},
    {"sonarbeep.mp3", sfx::sonar, 28, 2, 128, -21.0, BLOCKDESTROY_VOLUME, 5.0, 150.0},
    {"balldrop.mp3", sfx::balldrop, 8, 2, 128, -24.0, BALLDROP_VOLUME, 5.0, 80.0},
};

const int kEffectRate = 48000;
const int kMusicRate = 44100;
const int kMp3FrameSamples = 1152;
const double kMaxTruePeakDb = -1.2;    // -1 dBTP with a little room for other meters
const double kLoudnessTolerance = 0.1; // the coding itself wavers by a few hundredths

double toDb(double gain) {
    return 20.0 * std::log10(gain);
}

// Scales the sound to `lufs` and limits it under `ceiling`. Limiting takes loudness away,
// more the harder it works, so the gain is found by bisection: the limited loudness grows
// with the gain. False when even 30 dB more would not get there.
bool level(sfx::Stereo &s, double lufs, double ceiling, const Effect &e, std::string &error) {
    const sfx::Stereo original = s;
    auto limited = [&](double gainDb) {
        s = original;
        sfx::scale(s, std::pow(10.0, gainDb / 20.0));
        sfx::limit(s, kEffectRate, ceiling, e.attackMs, e.releaseMs);
        return sfx::loudness(s);
    };
    double low = lufs - sfx::loudness(original), high = low + 30.0;
    if (limited(high) < lufs) {
        error = std::string(e.name) + ": cannot reach " + std::to_string(lufs) +
                " LUFS under the peak ceiling";
        return false;
    }
    for (int round = 0; round < 24; ++round) {
        const double mid = 0.5 * (low + high);
        (limited(mid) < lufs ? low : high) = mid;
    }
    limited(high);
    return true;
}

// Things that would be heard as faults: non-numbers, overs, a click at either end, DC.
bool checkSamples(const std::string &name, const sfx::Stereo &s, std::string &error) {
    double sum = 0.0;
    for (size_t i = 0; i < s.frames(); ++i) {
        for (double v : {s.left[i], s.right[i]}) {
            if (!std::isfinite(v) || std::fabs(v) >= 1.0) {
                error = name + ": sample " + std::to_string(i) + " is " + std::to_string(v);
                return false;
            }
            sum += v;
        }
    }
    const size_t last = s.frames() - 1;
    if (s.left[0] != 0.0 || s.right[0] != 0.0 || s.left[last] != 0.0 || s.right[last] != 0.0) {
        error = name + ": does not start and end at silence";
        return false;
    }
    if (std::fabs(sum / (2.0 * s.frames())) > 1e-3) {
        error = name + ": DC offset " + std::to_string(sum / (2.0 * s.frames()));
        return false;
    }
    return true;
}

std::vector<float> interleave(const sfx::Stereo &s, int channels) {
    std::vector<float> pcm(s.frames() * channels);
    for (size_t i = 0; i < s.frames(); ++i) {
        pcm[i * channels] = (float)s.left[i];
        if (channels == 2)
            pcm[i * 2 + 1] = (float)s.right[i];
    }
    return pcm;
}

// Both channels as the game plays them: mono goes to both sides.
sfx::Stereo deinterleave(const std::vector<float> &pcm, int channels) {
    sfx::Stereo s(pcm.size() / channels);
    for (size_t i = 0; i < s.frames(); ++i) {
        s.left[i] = pcm[i * channels];
        s.right[i] = pcm[i * channels + channels - 1];
    }
    return s;
}

// Writes the frames, reads the file back and checks what is on disk.
bool writeChecked(const std::string &path, const std::vector<unsigned char> &mp3,
                  const Mp3Format &format, int wantFrames, std::string &error) {
    std::vector<unsigned char> back;
    if (!writeFile(path, mp3, error) || !readFile(path, back, error))
        return false;
    if (back != mp3) {
        error = path + ": reads back different from what was written";
        return false;
    }
    const int frames = countFrames(back, format, path, error);
    if (frames < 0)
        return false;
    if (wantFrames > 0 && frames != wantFrames) {
        error = path + ": " + std::to_string(frames) + " frames, not " + std::to_string(wantFrames);
        return false;
    }
    return true;
}

bool makeEffect(const Effect &e, const std::string &outDir, std::string &error) {
    // LAME writes one frame more than the samples fill (its delay and final padding), so a
    // sound of (frames - 1) * 1152 samples gives exactly `frames` frames.
    const size_t samples = (size_t)(e.mp3Frames - 1) * kMp3FrameSamples;
    sfx::Stereo dry = e.render(samples);
    sfx::removeDc(dry, kEffectRate);
    // The last 10 ms stay silent: LAME's padding after them is shorter than a click
    // detector's window.
    sfx::fadeEdges(dry, kEffectRate, 1.0, 8.0, 10.0);

    const Mp3Format format{kEffectRate, e.channels, e.kbps};
    const double fileLufs = e.gameLufs + toDb(e.divisor);
    double aim = fileLufs, ceilingDb = kMaxTruePeakDb - 0.3;
    std::vector<unsigned char> mp3;
    double heardLufs = 0.0, heardPeakDb = 0.0;
    for (int pass = 0;; ++pass) {
        sfx::Stereo s = dry;
        if (!level(s, aim, std::pow(10.0, ceilingDb / 20.0), e, error) ||
            !checkSamples(e.name, s, error) ||
            !encodeMp3(interleave(s, e.channels), format, mp3, error))
            return false;
        std::vector<float> decoded;
        if (!decodeMp3(mp3, format, decoded, error))
            return false;
        const sfx::Stereo heard = deinterleave(decoded, e.channels);
        heardLufs = sfx::loudness(heard);
        heardPeakDb = toDb(sfx::truePeak(heard));
        const bool loudnessOk = std::fabs(heardLufs - fileLufs) <= kLoudnessTolerance;
        if (loudnessOk && heardPeakDb <= kMaxTruePeakDb)
            break;
        if (pass == 7) {
            error = std::string(e.name) + ": " + std::to_string(heardLufs) + " LUFS and " +
                    std::to_string(heardPeakDb) + " dBTP after coding, not " +
                    std::to_string(fileLufs) + " LUFS under " + std::to_string(kMaxTruePeakDb);
            return false;
        }
        aim += fileLufs - heardLufs;
        if (heardPeakDb > kMaxTruePeakDb)
            ceilingDb -= heardPeakDb - kMaxTruePeakDb + 0.05;
    }
    if (!writeChecked(outDir + "/" + e.name, mp3, format, e.mp3Frames, error))
        return false;
    printf("soundgen: %-14s %3d frames, %5.1f LUFS (%5.1f in the game), %5.1f dBTP\n", e.name,
           e.mp3Frames, heardLufs, heardLufs - toDb(e.divisor), heardPeakDb);
    return true;
}

bool makeMusic(const std::string &outDir, const std::string &soundfont, std::string &error) {
    const std::vector<float> pcm = renderMusic(kMusicRate, soundfont, error);
    if (pcm.empty()) {
        if (error.empty())
            error = "music: nothing rendered";
        return false;
    }
    for (size_t i = 0; i < pcm.size(); ++i) {
        if (!std::isfinite(pcm[i]) || std::fabs(pcm[i]) > 1.0f) {
            error = "music: sample " + std::to_string(i) + " is outside [-1, 1]";
            return false;
        }
    }
    const Mp3Format format{kMusicRate, 2, 128};
    std::vector<unsigned char> mp3;
    if (!encodeMp3(pcm, format, mp3, error))
        return false;
    const int frames = (int)((pcm.size() / 2 + kMp3FrameSamples - 1) / kMp3FrameSamples) + 1;
    if (!writeChecked(outDir + "/drift2005.mp3", mp3, format, frames, error))
        return false;
    printf("soundgen: %-14s %3d frames\n", "drift2005.mp3", frames);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: %s <output folder> [sound font]\n", argv[0]);
        return 2;
    }
    const std::string outDir = argv[1];
    const std::string soundfont = argc > 2 ? argv[2] : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    std::string error;
    for (const Effect &e : kEffects) {
        if (!makeEffect(e, outDir, error)) {
            fflush(stdout);
            fprintf(stderr, "soundgen: %s\n", error.c_str());
            return 1;
        }
    }
    if (!makeMusic(outDir, soundfont, error)) {
        fflush(stdout);
        fprintf(stderr, "soundgen: %s\n", error.c_str());
        return 1;
    }
    printf("soundgen: wrote and checked 8 sounds in %s\n", outDir.c_str());
    return 0;
}
