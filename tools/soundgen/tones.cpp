// The pitched effects: the colour beep, the sonar ping, the push boing and the exit zip.
#include "effects.h"

#include <algorithm>

namespace soundgen {
namespace sfx {

namespace {

// Delays `in` by `seconds`, darkened, into `out` at `gain`: one echo off a far wall.
void addEcho(const std::vector<double> &in, std::vector<double> &out, double seconds, double gain,
             double darkHz) {
    const size_t d = (size_t)(seconds * kRate);
    OnePole dark(kRate, darkHz);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] += gain * dark.process(i >= d ? in[i - d] : 0.0);
}

void addReverb(Stereo &s, double size, double damp, double predelayMs, double wet) {
    const Stereo room = roomReverb(s, kRate, size, damp, predelayMs);
    for (size_t i = 0; i < s.frames(); ++i) {
        s.left[i] += wet * room.left[i];
        s.right[i] += wet * room.right[i];
    }
}

} // namespace

Stereo beep(size_t frames) {
    // E5 with a little second and third harmonic, so it reads clearly on small speakers
    // without the edge of a square wave; well below the sonar's C6, so the two are not
    // mistaken for each other. Quick soft attack, short hold, smooth release.
    const double hz = 659.26;
    Stereo s(frames);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / kRate;
        const double env = ramp(t / 0.004) * (1.0 - ramp((t - 0.095) / 0.07)) * std::exp(-t / 0.5);
        const double x =
            std::sin(phase) + 0.12 * std::sin(2.0 * phase) + 0.035 * std::sin(3.0 * phase);
        phase += 2.0 * kPi * hz / kRate;
        s.left[i] = s.right[i] = env * x;
    }
    // A hint of room so the beep does not sound pasted on.
    addReverb(s, 0.3, 0.6, 6.0, 0.6);
    return s;
}

Stereo sonar(size_t frames) {
    // C6 with a faintly detuned twin beating slowly through it, as a ping rings in water.
    // A soft 12 ms onset, a ring that falls away, and dark echoes from either side.
    const double hz = 1046.5;
    std::vector<double> ping(frames);
    double p1 = 0.0, p2 = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / kRate;
        const double env = ramp(t / 0.012) * std::exp(-std::max(0.0, t - 0.012) / 0.2);
        ping[i] = env * (std::sin(p1) + 0.18 * std::sin(p2) + 0.03 * std::sin(2.0 * p1));
        p1 += 2.0 * kPi * hz / kRate;
        p2 += 2.0 * kPi * hz * 1.0024 / kRate;
    }
    Stereo s(frames);
    s.left = ping;
    s.right = ping;
    addEcho(ping, s.left, 0.150, 0.22, 2500.0);
    addEcho(ping, s.right, 0.190, 0.20, 2500.0);
    addEcho(ping, s.left, 0.340, 0.07, 1800.0);
    addEcho(ping, s.right, 0.300, 0.08, 1800.0);
    addReverb(s, 0.45, 0.5, 8.0, 0.5);
    fadeEdges(s, kRate, 1.0, 60.0);
    return s;
}

Stereo boing(size_t frames) {
    // A jaw harp: a buzzy tone (a sawtooth's harmonics up to 4.5 kHz) through a resonance that
    // swings up and down, "oing-oing-oing", while the pitch snaps down from a bend and wobbles like
    // a spring coming to rest.
    const double base = 130.8; // C3
    Stereo s(frames);
    Svf formant;
    Biquad body = Biquad::lowpass(kRate, 1400.0, 0.7);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / kRate;
        const double wobble = std::exp(-t / 0.3);
        const double hz = base * (1.0 + 0.45 * std::exp(-t / 0.03)) *
                          (1.0 + 0.08 * wobble * std::sin(2.0 * kPi * 8.0 * t));
        // Schroeder's phases instead of a sawtooth's: the same spectrum and sound, but the
        // harmonics do not all peak together, so the wave is far less spiky.
        double saw = 0.0;
        for (int k = 1; k * hz < 4500.0; ++k)
            saw += std::sin(k * phase + kPi * k * (k - 1) / 32.0) / k;
        phase += 2.0 * kPi * hz / kRate;
        if (phase > 2.0 * kPi * 64.0)
            phase -= 2.0 * kPi * 64.0;
        // The mouth resonance: high at the pluck, then swinging at 11 Hz, the swing dying.
        const double centre = 850.0 * (1.0 + 0.9 * std::exp(-t / 0.04)) *
                              std::pow(2.0, 0.85 * wobble * std::sin(2.0 * kPi * 11.0 * t));
        const double oing = formant.process(saw, kRate, centre, 5.0).band;
        const double env = ramp(t / 0.003) * std::exp(-t / 0.2);
        const double x = env * (0.9 * oing + 0.35 * body.process(saw) + 0.4 * std::sin(phase));
        s.left[i] = x;
    }
    // Rounded off a little, as a twanged reed is; a low-pass takes the fizz of it away.
    saturate(s.left, 1.8);
    Biquad soften = Biquad::lowpass(kRate, 5000.0, 0.7);
    for (size_t i = 0; i < frames; ++i)
        s.left[i] = s.right[i] = soften.process(s.left[i]);
    addReverb(s, 0.35, 0.6, 6.0, 0.5);
    fadeEdges(s, kRate, 1.0, 90.0);
    return s;
}

Stereo zip(size_t frames) {
    // A tone that rises faster and faster from G3 to about 2.2 kHz while a zipper-like
    // flutter speeds up on it, over a whoosh of noise tuned to follow the tone. It is gone
    // by 0.42 s; a short room tail follows.
    const double rise = 0.4;
    Stereo s(frames);
    Rng rng(0x5a1d);
    Svf airL, airR;
    Biquad soften = Biquad::lowpass(kRate, 5000.0, 0.7);
    double phase = 0.0, flutter = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / kRate;
        const double u = t / rise;
        const double hz = 200.0 * std::pow(1800.0 / 200.0, std::min(u * u, 1.2));
        const double tremolo = 1.0 - 0.3 * (0.5 + 0.5 * std::sin(flutter));
        flutter += 2.0 * kPi * (35.0 + 100.0 * std::min(u, 1.0)) / kRate;
        const double env =
            ramp(t / 0.015) * (0.4 + 0.6 * ramp(t / 0.25)) * (1.0 - ramp((t - 0.3) / 0.12));
        const double x =
            std::sin(phase) + 0.25 * std::sin(2.0 * phase) + 0.08 * std::sin(3.0 * phase);
        phase += 2.0 * kPi * hz / kRate;
        const double tone = soften.process(env * tremolo * x);
        const double airHz = std::min(hz * 1.6, 6000.0);
        const double airEnv = 0.35 * env;
        s.left[i] = tone + airEnv * airL.process(rng.bipolar(), kRate, airHz, 2.5).band;
        s.right[i] = tone + airEnv * airR.process(rng.bipolar(), kRate, airHz, 2.5).band;
    }
    addReverb(s, 0.5, 0.5, 10.0, 0.6);
    fadeEdges(s, kRate, 1.0, 60.0);
    return s;
}

} // namespace sfx
} // namespace soundgen
