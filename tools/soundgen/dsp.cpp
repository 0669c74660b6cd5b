/*
 * Designs filters, makes a room reverb, and levels, shapes and measures sounds held whole in
 * memory. Nothing is streamed: each call runs over full vectors and makes its own filters and
 * delay lines, so no state passes from one call to the next. Functions taking a non-const
 * reference change the sound in place; the measuring ones only read it. Limiting, scaling and edge
 * fades give both channels the same gain, which keeps the stereo balance.
 */
#include "dsp.h"

#include <algorithm>
#include <deque>

namespace soundgen {
namespace sfx {

// Coefficients go to the constructor as b0, b1, b2, a0, a1, a2, with a0 not divided out yet; the
// other designs below use the same order. Gain is 1 at 0 Hz and 0 at half the rate.
Biquad Biquad::lowpass(double rate, double hz, double q) {
    const double w = 2.0 * kPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return Biquad((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad Biquad::highpass(double rate, double hz, double q) {
    const double w = 2.0 * kPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return Biquad((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

// Gain is 1 at the centre whatever q is, so a narrower band passes less noise in total rather than
// ringing louder.
Biquad Biquad::bandpass(double rate, double hz, double q) {
    const double w = 2.0 * kPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return Biquad(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

// The centre gain is a squared, hence 40 and not 20 in the exponent: for 6 dB, a is about 1.41 and
// the gain about 2.
Biquad Biquad::peaking(double rate, double hz, double q, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * kPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    return Biquad(1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c,
                  1.0 - alpha / a);
}

// Low frequencies keep gain 1 and the top reaches a squared, which is gainDb.
Biquad Biquad::highshelf(double rate, double hz, double q, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * kPi * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    const double s = 2.0 * std::sqrt(a) * alpha;
    return Biquad(a * ((a + 1.0) + (a - 1.0) * c + s), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                  a * ((a + 1.0) + (a - 1.0) * c - s), (a + 1.0) - (a - 1.0) * c + s,
                  2.0 * ((a - 1.0) - (a + 1.0) * c), (a + 1.0) - (a - 1.0) * c - s);
}

namespace {

// A ring buffer. Call read() before write() for each sample: the slot then still holds the value
// written a full length ago. A length of 0 is raised to 1, so the modulo never divides by zero.
class Delay {
  public:
    explicit Delay(size_t length) : buf_(std::max<size_t>(length, 1), 0.0) {}
    double read() const { return buf_[pos_]; }
    void write(double x) {
        buf_[pos_] = x;
        pos_ = (pos_ + 1) % buf_.size();
    }

  private:
    std::vector<double> buf_;
    size_t pos_ = 0;
};

class Comb {
  public:
    Comb(size_t length, double feedback, double damp)
        : line_(length), feedback_(feedback), damp_(damp) {}
    // The output is the delayed signal, so an input is first heard one line length later. What is
    // fed back passes a one-pole low-pass first, so echoes get duller as they repeat; damp 0 turns
    // that off.
    double process(double x) {
        const double y = line_.read();
        store_ = y * (1.0 - damp_) + store_ * damp_;
        line_.write(x + store_ * feedback_);
        return y;
    }

  private:
    Delay line_;
    double feedback_, damp_;
    double store_ = 0;
};

class Allpass {
  public:
    explicit Allpass(size_t length) : line_(length) {}
    // An impulse comes out as -1, then 1, 0.5, 0.25 and so on, one line length apart, which
    // thickens the combs' echoes.
    double process(double x) {
        const double d = line_.read();
        line_.write(x + d * 0.5);
        return d - x;
    }

  private:
    Delay line_;
};

std::vector<double> reverbSide(const std::vector<double> &in, double rate, double size, double damp,
                               size_t predelay, int spread) {
    // Freeverb's tunings, given for 44.1 kHz.
    static const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int allpasses[4] = {556, 441, 341, 225};
    // Scales the lengths to keep their times: at 48 kHz, 1116 samples become 1214. Feedback must
    // stay below 1 or the combs grow without end; size 0.6 gives 0.868, size 1 gives 0.98.
    const double k = rate / 44100.0;
    std::vector<Comb> c;
    for (int len : combs)
        c.emplace_back((size_t)((len + spread) * k), 0.7 + 0.28 * size, 0.4 * damp);
    std::vector<Allpass> a;
    for (int len : allpasses)
        a.emplace_back((size_t)((len + spread) * k));
    std::vector<double> out(in.size(), 0.0);
    for (size_t i = 0; i < in.size(); ++i) {
        // The small input gain makes up for the combs' build-up: at feedback 0.868 each one can
        // raise a steady input about 7.6 times, and eight are summed.
        const double x = i >= predelay ? in[i - predelay] * 0.015 : 0.0;
        double sum = 0.0;
        for (auto &comb : c)
            sum += comb.process(x);
        for (auto &ap : a)
            sum = ap.process(sum);
        out[i] = sum;
    }
    return out;
}

} // namespace

// Returns the reverb alone, as long as the input, so a tail running past the end is cut. Both
// sides hear the same mono sum; only the 23 samples added to the right side's delays make them
// differ.
Stereo roomReverb(const Stereo &dry, double rate, double size, double damp, double predelayMs) {
    const size_t predelay = (size_t)(predelayMs * rate / 1000.0);
    std::vector<double> mono(dry.frames());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = dry.left[i] + dry.right[i];
    Stereo wet(0);
    wet.left = reverbSide(mono, rate, size, damp, predelay, 0);
    wet.right = reverbSide(mono, rate, size, damp, predelay, 23);
    return wet;
}

void limit(Stereo &s, double rate, double ceiling, double attackMs, double releaseMs) {
    const size_t n = s.frames();
    // At least one sample, since the averages below divide by it.
    const size_t look = std::max<size_t>(1, (size_t)(attackMs * rate / 1000.0));
    std::vector<double> need(n);
    for (size_t i = 0; i < n; ++i) {
        const double p = std::max(std::fabs(s.left[i]), std::fabs(s.right[i]));
        need[i] = p > ceiling ? ceiling / p : 1.0;
    }
    // Lowest gain needed over the look-ahead, held and let back up slowly...
    const double release = std::exp(-1.0 / (releaseMs * rate / 1000.0));
    std::vector<double> held(n);
    // The front is the lowest need in the window. A new value drops those behind it that are no
    // lower, as they can never be the minimum again.
    std::deque<size_t> window; // indices of rising need over need[i .. i + look - 1]
    size_t filled = 0;
    double g = 1.0;
    for (size_t i = 0; i < n; ++i) {
        for (; filled < std::min(n, i + look); ++filled) {
            while (!window.empty() && need[window.back()] >= need[filled])
                window.pop_back();
            window.push_back(filled);
        }
        while (window.front() < i)
            window.pop_front();
        // Drops at once to the gain needed, but recovers gradually: the reduction shrinks to about
        // 37% over releaseMs.
        g = std::min(need[window.front()], 1.0 - (1.0 - g) * release);
        held[i] = g;
    }
    // ...then averaged over the look-ahead length. Every value in the average already covers
    // the sample it is applied to, so the average never lets a peak through.
    double sum = 0.0;
    // With look 4, sample 10 gets the mean of held[7] to held[10], and held[7] already looked
    // ahead as far as sample 10.
    for (size_t i = 0; i < n; ++i) {
        sum += held[i];
        if (i >= look)
            sum -= held[i - look];
        // Before the start, the first held gain stands in: it is no higher than any of them.
        const double gain =
            i + 1 >= look ? sum / look : (sum + (double)(look - 1 - i) * held[0]) / look;
        s.left[i] *= gain;
        s.right[i] *= gain;
    }
}

double loudness(const Stereo &s) {
    // ITU-R BS.1770-4 pre-filter and RLB high-pass at 48 kHz.
    const size_t block = 480, window = 40;
    // Mean square per 10 ms block, both channels added. The count is rounded up, so a partial last
    // block has a place too.
    std::vector<double> energy((s.frames() + block - 1) / block, 0.0);
    for (const std::vector<double> *ch : {&s.left, &s.right}) {
        Biquad shelf(1.53512485958697, -2.69169618940638, 1.19839281085285, 1.0, -1.69065929318241,
                     0.73248077421585);
        Biquad highpass(1.0, -2.0, 1.0, 1.0, -1.99004745483398, 0.99007225036621);
        for (size_t i = 0; i < ch->size(); ++i) {
            const double y = highpass.process(shelf.process((*ch)[i]));
            energy[i / block] += y * y / block;
        }
    }
    const double loudest = *std::max_element(energy.begin(), energy.end());
    if (loudest <= 0.0)
        return -200.0;
    // Trims quiet ends, blocks more than 20 dB below the loudest, so that a short sound isn't
    // diluted by silence. The loudest block itself stops both loops.
    size_t first = 0, last = energy.size() - 1;
    while (energy[first] < loudest * 0.01)
        ++first;
    while (energy[last] < loudest * 0.01)
        --last;
    // The result is the loudest 400 ms, or the whole trimmed sound if shorter: 25 blocks are
    // averaged over 25, not 40.
    const size_t width = std::min(window, last - first + 1);
    double best = 0.0;
    for (size_t b = first; b + width <= last + 1; ++b) {
        double sum = 0.0;
        for (size_t k = b; k < b + width; ++k)
            sum += energy[k];
        best = std::max(best, sum / (double)width);
    }
    return -0.691 + 10.0 * std::log10(best);
}

double peak(const Stereo &s) {
    double p = 0.0;
    for (size_t i = 0; i < s.frames(); ++i)
        p = std::max({p, std::fabs(s.left[i]), std::fabs(s.right[i])});
    return p;
}

// Estimates the peaks between samples by windowed-sinc interpolation at three points in each gap.
double truePeak(const Stereo &s) {
    const int taps = 12, phases = 4;
    double kernel[phases][2 * taps];
    // Phase 0 is the samples themselves, covered by peak(), and would divide by zero at k = 0; its
    // row is neither filled nor read.
    for (int p = 1; p < phases; ++p) {
        for (int k = -taps + 1; k <= taps; ++k) {
            const double t = k - (double)p / phases; // distance from the in-between point
            const double sinc = std::sin(kPi * t) / (kPi * t);
            const double window = 0.5 + 0.5 * std::cos(kPi * t / (taps + 0.5));
            kernel[p][k + taps - 1] = sinc * window;
        }
    }
    double best = peak(s);
    const long n = (long)s.frames();
    for (const std::vector<double> *ch : {&s.left, &s.right}) {
        const std::vector<double> &x = *ch;
        for (long i = 0; i + 1 < n; ++i) {
            for (int p = 1; p < phases; ++p) {
                double y = 0.0;
                for (int k = -taps + 1; k <= taps; ++k) {
                    // Neighbours beyond either end count as silence.
                    const long j = i + k;
                    if (j >= 0 && j < n)
                        y += x[j] * kernel[p][k + taps - 1];
                }
                best = std::max(best, std::fabs(y));
            }
        }
    }
    return best;
}

void saturate(std::vector<double> &x, double drive) {
    double p = 0.0;
    for (double v : x)
        p = std::max(p, std::fabs(v));
    if (p == 0.0)
        return;
    // Dividing by this keeps the peak at p while quieter parts rise: with p 1 and drive 2, 0.5
    // becomes about 0.79. An all-zero input has returned by now, as v / p needs p above 0.
    const double norm = std::tanh(drive);
    for (double &v : x)
        v = p * std::tanh(drive * v / p) / norm;
}

void scale(Stereo &s, double gain) {
    for (size_t i = 0; i < s.frames(); ++i) {
        s.left[i] *= gain;
        s.right[i] *= gain;
    }
}

void fadeEdges(Stereo &s, double rate, double inMs, double outMs, double silentMs) {
    const size_t n = s.frames();
    const double in = inMs * rate / 1000.0, out = outMs * rate / 1000.0;
    const double silent = silentMs * rate / 1000.0;
    for (size_t i = 0; i < n; ++i) {
        // The second ramp's argument reaches 0 while silentMs of sound is still left, so the
        // fade-out ends early by that much.
        const double g = ramp((double)i / in) * ramp(((double)(n - 1 - i) - silent) / out);
        s.left[i] *= g;
        s.right[i] *= g;
    }
}

void removeDc(Stereo &s, double rate) {
    for (std::vector<double> *ch : {&s.left, &s.right}) {
        // A new filter for each channel, so the left one's state doesn't leak into the right. At q
        // 0.5 the filter doesn't ring.
        Biquad hp = Biquad::highpass(rate, 20.0, 0.5);
        for (double &x : *ch)
            x = hp.process(x);
    }
}

} // namespace sfx
} // namespace soundgen
