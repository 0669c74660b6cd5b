// Small building blocks for the effects: a seeded random source, filters, a room reverb, a
// peak limiter and a loudness measure. Everything runs in double precision with fixed seeds,
// so the same program gives the same samples on every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {
namespace sfx {

constexpr double kPi = 3.14159265358979323846;

// PCG32 (O'Neill): small, fast and well mixed; the same stream for the same seed everywhere.
class Rng {
  public:
    explicit Rng(uint64_t seed) {
        state_ = 0;
        next();
        state_ += seed;
        next();
    }
    uint32_t next() {
        const uint64_t old = state_;
        state_ = old * 6364136223846793005ull + 1442695040888963407ull;
        const uint32_t xorshifted = (uint32_t)(((old >> 18) ^ old) >> 27);
        const uint32_t rot = (uint32_t)(old >> 59);
        return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
    }
    // Uniform in [0, 1).
    double uniform() { return next() * (1.0 / 4294967296.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform in [-1, 1).
    double bipolar() { return 2.0 * uniform() - 1.0; }
    // Roughly normal, mean 0 and deviation 1 (sum of four uniforms, bounded at about 3.5).
    double gauss() {
        return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772;
    }

  private:
    uint64_t state_;
};

// Second-order section in direct form I with the RBJ cookbook designs.
class Biquad {
  public:
    static Biquad lowpass(double rate, double hz, double q);
    static Biquad highpass(double rate, double hz, double q);
    // Band-pass with 0 dB gain at the centre.
    static Biquad bandpass(double rate, double hz, double q);
    static Biquad peaking(double rate, double hz, double q, double gainDb);
    static Biquad highshelf(double rate, double hz, double q, double gainDb);

    double process(double x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

    Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
        : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}

  private:
    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// State-variable filter (Zavalishin's trapezoidal form): stays stable while its cutoff
// moves every sample, which the sweeps need.
class Svf {
  public:
    struct Out {
        double low, band, high;
    };
    Out process(double x, double rate, double hz, double q) {
        const double g = std::tan(kPi * hz / rate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + g * a1 * v3;
        const double v2 = ic2_ + g * v1;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }

  private:
    double ic1_ = 0, ic2_ = 0;
};

// One-pole low-pass, for smoothing and gentle darkening.
class OnePole {
  public:
    OnePole(double rate, double hz) : a_(std::exp(-2.0 * kPi * hz / rate)) {}
    double process(double x) {
        y_ = x + a_ * (y_ - x);
        return y_;
    }

  private:
    double a_;
    double y_ = 0;
};

// Smooth random wandering in [-1, 1]: a new random point every 1/hz seconds, joined by
// raised-cosine curves. For slow, uneven swells such as a rolling rumble.
class Wander {
  public:
    Wander(Rng &rng, double rate, double hz)
        : rng_(rng), step_(hz / rate), from_(rng.bipolar()), to_(rng.bipolar()) {}
    double next() {
        const double w = 0.5 - 0.5 * std::cos(kPi * pos_);
        const double v = from_ + (to_ - from_) * w;
        pos_ += step_;
        if (pos_ >= 1.0) {
            pos_ -= 1.0;
            from_ = to_;
            to_ = rng_.bipolar();
        }
        return v;
    }

  private:
    Rng &rng_;
    double step_, from_, to_;
    double pos_ = 0.0;
};

// Raised-cosine ramp from 0 (t <= 0) to 1 (t >= 1).
inline double ramp(double t) {
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    return 0.5 - 0.5 * std::cos(kPi * t);
}

// A stereo sound: two channels of equal length.
struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(size_t frames) : left(frames, 0.0), right(frames, 0.0) {}
    size_t frames() const { return left.size(); }
};

// A small room in the manner of Freeverb: eight damped combs into four all-passes per side,
// the right side's delays a little longer so the two sides are uncorrelated. `size` scales
// the decay (0..1), `damp` darkens the tail (0..1). Returns the wet signal only.
Stereo roomReverb(const Stereo &dry, double rate, double size, double damp, double predelayMs);

// Peak limiter with look-ahead: no sample leaves above `ceiling`, and the gain moves
// smoothly (over `attackMs` before a peak, back over `releaseMs` after it) so no
// distortion is heard.
void limit(Stereo &s, double rate, double ceiling, double attackMs, double releaseMs);

// Loudness as the game plays it, in LUFS: both channels K-weighted (ITU-R BS.1770 filters
// for 48 kHz), mean square in 10 ms blocks, and the loudest 400 ms of it (EBU R128's
// "momentary maximum"). A sound shorter than that is averaged over its sounding part only,
// from the first to the last block within 20 dB of the loudest one, so it is judged on its
// sound and not on the silence around it.
double loudness(const Stereo &s);

double peak(const Stereo &s);
// Peak between the samples too, as a player's reconstruction filter makes it: the samples
// are interpolated four times over with a windowed sinc (24 taps a phase), in the manner of
// ITU-R BS.1770's true peak.
double truePeak(const Stereo &s);
// Soft saturation, the same on both halves of the wave (so it adds no DC): the sound is
// taken to a peak of 1, bent by tanh(drive x) / tanh(drive), and put back at its peak. Loud
// parts are rounded off and quiet ones lifted, lowering the crest.
void saturate(std::vector<double> &x, double drive);
void scale(Stereo &s, double gain);

// Fades the first `inMs` in and, with raised-cosine ramps, and fades out over `outMs` so
// that the last `silentMs` are exactly zero.
void fadeEdges(Stereo &s, double rate, double inMs, double outMs, double silentMs = 0.0);

// Removes DC and anything below hearing with a 20 Hz high-pass, run forwards only.
void removeDc(Stereo &s, double rate);

} // namespace sfx
} // namespace soundgen
