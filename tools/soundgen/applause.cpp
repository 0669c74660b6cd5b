// Applause: a crowd of individual clappers, each clap rendered on its own.
//
// A hand clap is a burst of noise a few milliseconds long that rings in the cavity between
// the palms; that cavity is a resonant band-pass, low and narrow for cupped hands, high and
// wide for flat ones. Every clapper gets their own hands (centre 0.6-2.5 kHz), tempo,
// loudness, place in the room and distance; every clap varies a little around them. People
// join within the first half second, settle in, and drop out one by one from about three
// seconds on, their last claps softer and slower. A room reverb, stronger on the far
// clappers, glues the crowd together.
#include "effects.h"

#include <algorithm>

namespace soundgen {
namespace sfx {

namespace {

struct Clapper {
    double pan;      // -1 left .. 1 right
    double distance; // 0 near .. 1 far
    double hz, q;    // palm cavity
    double decay;    // seconds
    double rate;     // claps per second
    double start, stop;
    double level;
};

const int kClappers = 34;

} // namespace

Stereo applause(size_t frames) {
    Rng rng(0xc1a9);
    const double length = frames / kRate;
    std::vector<Clapper> crowd(kClappers);
    for (Clapper &c : crowd) {
        c.pan = rng.range(-0.9, 0.9);
        c.distance = rng.uniform();
        // Log-uniform centre; cupped (low) hands ring longer and narrower.
        const double shape = rng.uniform();
        c.hz = 600.0 * std::pow(2500.0 / 600.0, shape);
        c.q = 4.0 - 2.4 * shape + rng.range(-0.4, 0.4);
        c.decay = rng.range(0.004, 0.008) * (1.2 - 0.4 * shape);
        c.rate = rng.range(3.6, 5.6);
        // The quick ones start at once, most within half a second, a few stragglers later.
        c.start = 0.01 + 0.5 * std::pow(rng.uniform(), 1.4) + (rng.uniform() < 0.15 ? 0.4 : 0.0);
        // Most stop between 3 and 5 s; a few keep going a little longer.
        c.stop = 3.0 + 2.0 * std::pow(rng.uniform(), 0.8) + (rng.uniform() < 0.12 ? 0.5 : 0.0);
        c.stop = std::min(c.stop, length - 0.75);
        c.level = std::pow(10.0, (-9.0 * c.distance + rng.range(-2.0, 2.0)) / 20.0);
    }

    Stereo dry(frames), send(frames);
    const size_t clapLength = (size_t)(0.045 * kRate);
    std::vector<double> clap(clapLength);
    for (const Clapper &c : crowd) {
        const double gainL = std::cos((c.pan + 1.0) * kPi / 4.0);
        const double gainR = std::sin((c.pan + 1.0) * kPi / 4.0);
        const double reverbShare = 0.3 + 0.7 * c.distance;
        const double farHz = 7000.0 - 4000.0 * c.distance;
        double when = c.start;
        while (when < c.stop) {
            // Joining in: the first claps build up; winding down: the last ones fade.
            const double joining = 0.35 + 0.65 * ramp((when - c.start) / 0.7);
            const double leaving = 1.0 - 0.55 * ramp((when - (c.stop - 0.9)) / 0.9);
            const double amp = c.level * joining * leaving * std::max(0.4, 1.0 + 0.2 * rng.gauss());
            Biquad palms = Biquad::bandpass(kRate, c.hz * (1.0 + 0.06 * rng.gauss()),
                                            c.q * rng.range(0.85, 1.15));
            Biquad crisp = Biquad::bandpass(kRate, 3000.0, 0.8);
            OnePole far(kRate, farHz);
            const double decay = c.decay * rng.range(0.85, 1.15);
            for (size_t k = 0; k < clapLength; ++k) {
                const double t = k / kRate;
                const double burst = ramp(t / 0.0004) * std::exp(-t / decay) * rng.bipolar();
                clap[k] = amp * far.process(palms.process(burst) + 0.2 * crisp.process(burst));
            }
            const size_t at = (size_t)(when * kRate);
            for (size_t k = 0; k < clapLength && at + k < frames; ++k) {
                dry.left[at + k] += gainL * clap[k];
                dry.right[at + k] += gainR * clap[k];
                send.left[at + k] += reverbShare * gainL * clap[k];
                send.right[at + k] += reverbShare * gainR * clap[k];
            }
            // Own tempo with a little human unsteadiness; slowing while leaving.
            const double slowing = 1.0 + 0.18 * ramp((when - (c.stop - 0.9)) / 0.9);
            when += slowing * (1.0 + 0.05 * rng.gauss()) / c.rate;
        }
    }

    const Stereo room = roomReverb(send, kRate, 0.6, 0.45, 12.0);
    Stereo s(frames);
    // A gentle high cut: a room full of clapping is bright, but need not hiss.
    OnePole airL(kRate, 7000.0), airR(kRate, 7000.0);
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = airL.process(dry.left[i] + 1.6 * room.left[i]);
        s.right[i] = airR.process(dry.right[i] + 1.6 * room.right[i]);
    }
    fadeEdges(s, kRate, 2.0, 250.0);
    return s;
}

} // namespace sfx
} // namespace soundgen
