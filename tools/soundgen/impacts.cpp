// The two impacts: the ball's dull thud against a wall and the deadly block's explosion.
#include "effects.h"

#include <algorithm>

namespace soundgen {
namespace sfx {

Stereo balldrop(size_t frames) {
    // A soft ball against something solid: a low body whose pitch drops as the contact ends,
    // an inharmonic second mode that dies fast, and a short, dark knock of noise. Everything
    // is low-passed at 2 kHz so it stays dull. Two faint, close reflections give it a place.
    Stereo s(frames);
    Rng rng(0xba11);
    Biquad knockBand = Biquad::bandpass(kRate, 520.0, 1.2);
    Biquad dull = Biquad::lowpass(kRate, 2000.0, 0.7);
    std::vector<double> thud(frames);
    double p1 = 0.0, p2 = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / kRate;
        const double hz = 88.0 + 90.0 * std::exp(-t / 0.018);
        const double attack = ramp(t / 0.003);
        const double bodyMode = std::exp(-t / 0.05) * std::sin(p1);
        const double secondMode = 0.3 * std::exp(-t / 0.018) * std::sin(p2);
        const double knock = 0.6 * std::exp(-t / 0.007) * knockBand.process(rng.bipolar());
        p1 += 2.0 * kPi * hz / kRate;
        p2 += 2.0 * kPi * hz * 2.3 / kRate;
        thud[i] = attack * (bodyMode + secondMode + knock);
    }
    // A little saturation rounds the first, biggest swing; its odd harmonics help the thud be
    // heard on small speakers. The low-pass after it keeps the result dull.
    saturate(thud, 1.6);
    for (double &v : thud)
        v = dull.process(v);
    const size_t dl = (size_t)(0.007 * kRate), dr = (size_t)(0.011 * kRate);
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = thud[i] + (i >= dl ? 0.18 * thud[i - dl] : 0.0);
        s.right[i] = thud[i] + (i >= dr ? 0.18 * thud[i - dr] : 0.0);
    }
    fadeEdges(s, kRate, 1.0, 30.0);
    return s;
}

Stereo explosion(size_t frames) {
    // Four layers, all in one channel:
    //  - a sub thump, a sine falling from about 110 Hz to 38 Hz;
    //  - the blast, noise through a low-pass whose cutoff falls from 3 kHz to 150 Hz;
    //  - a rumble, deep noise swelling and rolling (its level wanders slowly) as it fades;
    //  - debris, sparse short taps of band-passed noise, fewer and fewer.
    // The sum is saturated a little, as an overloaded air column would be, and sent into a
    // large, dark room for the long tail.
    Rng rng(0xb00b);
    std::vector<double> x(frames, 0.0);
    Svf blast;
    Biquad rumbleLow = Biquad::lowpass(kRate, 160.0, 0.7);
    Biquad rumbleHigh = Biquad::highpass(kRate, 45.0, 0.7);
    Wander roll(rng, kRate, 6.0);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / kRate;
        const double hz = 38.0 + 72.0 * std::exp(-t / 0.15);
        const double thump = ramp(t / 0.004) * std::exp(-t / 0.35) * std::sin(phase);
        phase += 2.0 * kPi * hz / kRate;

        const double cutoff = 150.0 + 2850.0 * std::exp(-t / 0.3);
        const double blastEnv =
            ramp(t / 0.003) * (0.6 * std::exp(-t / 0.18) + 0.4 * std::exp(-t / 0.8));
        const double b = blastEnv * blast.process(rng.bipolar(), kRate, cutoff, 0.8).low;

        const double rumbleEnv = ramp(t / 0.12) * std::exp(-t / 0.75) * (1.0 + 0.4 * roll.next());
        const double r = rumbleEnv * rumbleHigh.process(rumbleLow.process(rng.bipolar()));

        x[i] = 0.5 * thump + 1.6 * b + 6.0 * r;
    }

    // Debris: taps of 1-3 ms decay, thinning out over the first 1.4 s.
    double when = 0.03;
    while (when < 1.4) {
        const size_t at = (size_t)(when * kRate);
        const double decay = rng.range(0.001, 0.003);
        Biquad tone = Biquad::bandpass(kRate, rng.range(700.0, 2200.0), 2.0);
        const double gain = 0.2 * rng.range(0.3, 1.0) * std::exp(-when / 0.5);
        for (size_t k = 0; k < (size_t)(0.03 * kRate) && at + k < frames; ++k)
            x[at + k] += gain * std::exp(-(k / kRate) / decay) * tone.process(rng.bipolar());
        when += rng.range(0.3, 1.7) * (0.02 + 0.09 * when);
    }

    saturate(x, 1.5);

    Stereo s(frames);
    s.left = x;
    s.right = x;
    const Stereo room = roomReverb(s, kRate, 0.85, 0.7, 20.0);
    Biquad clean = Biquad::highpass(kRate, 25.0, 0.7);
    Biquad soft = Biquad::lowpass(kRate, 5000.0, 0.7);
    for (size_t i = 0; i < frames; ++i) {
        const double v = soft.process(clean.process(x[i] + 0.25 * (room.left[i] + room.right[i])));
        s.left[i] = s.right[i] = v;
    }
    fadeEdges(s, kRate, 1.0, 200.0);
    return s;
}

} // namespace sfx
} // namespace soundgen
