/*
 * Plays a Score through FluidSynth into a stereo float buffer, then masters that buffer so it can
 * loop. renderScore turns beats into frame numbers, sorts note and control events, and renders
 * audio up to each event's frame before sending it. masterForLoop then filters the buffer,
 * measures it with integratedLoudness, and limits its peaks using the same Oversampler that
 * truePeak reads. The filters carry state from sample to sample, so each channel needs its own and
 * must be run in time order.
 */
#include "music_render.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace soundgen {
namespace {

// The first note starts this long after the file does, so the very first samples are silent.
// Kept short: the MP3 encoder adds its own ~25 ms in front, and the loop should restart on the
// beat.
constexpr double kLeadInSeconds = 0.003;

// Where a straight beat position lands once swung: the off-beat eighth moves from half-way
// through the beat to `swing`, everything in between stretches with it.
double swungBeat(double beat, double swing) {
    // With swing 0.56, beat 2.5 lands on 2.56, 2.25 on 2.28 and 2.75 on 2.78, while whole beats
    // stay put. The two slopes meet at the off-beat, so notes keep their order as long as swing
    // lies between 0 and 1.
    double whole = std::floor(beat);
    double f = beat - whole;
    double g = f < 0.5 ? f * (swing / 0.5) : swing + (f - 0.5) * ((1.0 - swing) / 0.5);
    return whole + g;
}

struct Event {
    int64_t frame;
    int order; // controls, then note-offs, then note-ons at the same frame
    // Creation number, the last tie-break: std::sort is not stable, and this makes the order of
    // equal events repeatable.
    size_t seq;
    int channel;
    int a, b; // key and velocity, or controller and value
};

// Silences FluidSynth's own console messages; failures are reported through `error`.
void quietLog(int, const char *, void *) {}

// Second-order filter in transposed direct form II, with coefficients already divided by a0. The
// defaults pass the signal unchanged. z1 and z2 remember past samples, so one instance must not
// serve two channels.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The numerator coefficients sum to zero, so a constant offset in the input fades out completely.
// A q of 0.7071 gives a flat pass band without a bump at the corner.
Biquad highPass(double freq, double q, int rate) {
    const double pi = 3.14159265358979323846;
    double w = 2 * pi * freq / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    double a0 = 1 + alpha;
    Biquad f;
    f.b0 = (1 + c) / 2 / a0;
    f.b1 = -(1 + c) / a0;
    f.b2 = (1 + c) / 2 / a0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// RBJ high shelf: `gainDb` above about `freq`, with a gentle (S = 0.7) slope.
Biquad highShelf(double freq, double gainDb, int rate) {
    const double pi = 3.14159265358979323846;
    // The divisor is 40 because a is the square root of the shelf's linear gain: 2 dB gives a =
    // 1.122, and the top of the band ends up at a * a = 1.259, which is 2 dB.
    double a = std::pow(10.0, gainDb / 40.0), w = 2 * pi * freq / rate;
    double c = std::cos(w), sn = std::sin(w);
    double alpha = sn / 2 * std::sqrt((a + 1 / a) * (1 / 0.7 - 1) + 2);
    double sq = 2 * std::sqrt(a) * alpha;
    double a0 = (a + 1) - (a - 1) * c + sq;
    Biquad f;
    f.b0 = a * ((a + 1) + (a - 1) * c + sq) / a0;
    f.b1 = -2 * a * ((a - 1) + (a + 1) * c) / a0;
    f.b2 = a * ((a + 1) + (a - 1) * c - sq) / a0;
    f.a1 = 2 * ((a - 1) - (a + 1) * c) / a0;
    f.a2 = ((a + 1) - (a - 1) * c - sq) / a0;
    return f;
}

// The two K-weighting stages of ITU-R BS.1770 for any sample rate.
void kWeighting(int rate, Biquad &shelf, Biquad &hp) {
    const double pi = 3.14159265358979323846;
    double f0 = 1681.974450955533, g = 3.999843853973347, q = 0.7071752369554196;
    // The tangent corrects the frequency warping of the bilinear transform, which is what keeps
    // the corner in place at any rate. f0 must stay below rate / 2.
    double k = std::tan(pi * f0 / rate);
    double vh = std::pow(10.0, g / 20.0), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    shelf = Biquad();
    shelf.b0 = (vh + vb * k / q + k * k) / a0;
    shelf.b1 = 2.0 * (k * k - vh) / a0;
    shelf.b2 = (vh - vb * k / q + k * k) / a0;
    shelf.a1 = 2.0 * (k * k - 1.0) / a0;
    shelf.a2 = (1.0 - k / q + k * k) / a0;
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(pi * f0 / rate);
    double d = 1.0 + k / q + k * k;
    hp = Biquad();
    // Unlike the shelf's, this numerator is not divided by d. Dividing it would lower every
    // loudness reading.
    hp.b0 = 1.0;
    hp.b1 = -2.0;
    hp.b2 = 1.0;
    hp.a1 = 2.0 * (k * k - 1.0) / d;
    hp.a2 = (1.0 - k / q + k * k) / d;
}

// 4x oversampling interpolator: windowed-sinc taps for the three in-between phases.
constexpr int kTapsHalf = 8;
// Each phase uses 16 samples around the gap between frames n and n+1: seven before n, n itself,
// and eight after it.
struct Oversampler {
    double taps[3][2 * kTapsHalf];
    Oversampler() {
        const double pi = 3.14159265358979323846;
        for (int p = 1; p < 4; p++)
            for (int i = 0; i < 2 * kTapsHalf; i++) {
                // Tap 7 is frame n and tap 8 is n+1. p / 4.0 is never whole here, so x is never 0
                // and the sinc needs no special case; it stays within ±7.75, inside the window's
                // ±8.
                double x = (i - kTapsHalf + 1) - p / 4.0; // distance to the in-between point
                double sinc = std::sin(pi * x) / (pi * x);
                double w = 0.42 + 0.5 * std::cos(pi * x / kTapsHalf) +
                           0.08 * std::cos(2 * pi * x / kTapsHalf); // Blackman
                taps[p - 1][i] = sinc * w;
            }
    }
    // Largest magnitude between frame n and n+1 of channel c, the samples themselves included.
    double peakAfter(const std::vector<float> &s, size_t frames, size_t n, int c) const {
        double peak = std::fabs((double)s[n * 2 + c]);
        for (int p = 0; p < 3; p++) {
            double acc = 0;
            for (int i = 0; i < 2 * kTapsHalf; i++) {
                // Signed, so that frames before the start come out negative and are skipped;
                // samples beyond either end count as silence.
                long k = (long)n + i - kTapsHalf + 1;
                if (k >= 0 && (size_t)k < frames)
                    acc += taps[p][i] * s[(size_t)k * 2 + c];
            }
            peak = std::max(peak, std::fabs(acc));
        }
        return peak;
    }
};

} // namespace

std::vector<float> renderScore(const Score &score, int rate, const std::string &soundfont,
                               uint32_t channelMask, std::string &error) {
    // The composer sets bars to 0 when its chart or a melody line fails to parse, and leaves the
    // reason in problem.
    if (score.bars <= 0) {
        error = "music score is not valid: " + score.problem;
        return {};
    }
    if (rate < 8000) {
        error = "sample rate too low";
        return {};
    }
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; level++)
        fluid_set_log_function(level, quietLog, nullptr);

    fluid_settings_t *settings = new_fluid_settings();
    if (!settings) {
        error = "fluidsynth: cannot create settings";
        return {};
    }
    // Settings must be in place before the synth is created, since values such as the sample rate
    // are read at that point.
    fluid_settings_setnum(settings, "synth.sample-rate", (double)rate);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
    fluid_settings_setint(settings, "synth.polyphony", 512);
    fluid_settings_setnum(settings, "synth.gain", 0.35);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setnum(settings, "synth.reverb.room-size", 0.62);
    fluid_settings_setnum(settings, "synth.reverb.damp", 0.45);
    fluid_settings_setnum(settings, "synth.reverb.width", 1.0);
    fluid_settings_setnum(settings, "synth.reverb.level", 0.8);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setint(settings, "synth.chorus.nr", 3);
    fluid_settings_setnum(settings, "synth.chorus.level", 1.2);
    fluid_settings_setnum(settings, "synth.chorus.speed", 0.25);
    fluid_settings_setnum(settings, "synth.chorus.depth", 6.0);

    fluid_synth_t *synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        error = "fluidsynth: cannot create synthesizer";
        return {};
    }
    if (fluid_synth_sfload(synth, soundfont.c_str(), 1) == FLUID_FAILED) {
        // The synth uses the settings object, so it is deleted first, here and on every later
        // exit.
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        error = "cannot load sound font " + soundfont;
        return {};
    }
    // Every channel is set up, even those channelMask mutes, so a missing preset fails the render
    // whichever channels play.
    for (const ScoreChannel &c : score.channels) {
        if (c.channel == 9)
            fluid_synth_set_channel_type(synth, 9, CHANNEL_TYPE_DRUM);
        // The literal 1 is the sound font's id: the first font loaded into a new synth gets that
        // number.
        if (fluid_synth_program_select(synth, c.channel, 1, c.bank, c.program) != FLUID_OK) {
            delete_fluid_synth(synth);
            delete_fluid_settings(settings);
            error = "sound font lacks preset " + std::to_string(c.bank) + ":" +
                    std::to_string(c.program);
            return {};
        }
        fluid_synth_cc(synth, c.channel, 7, c.volume);
        fluid_synth_cc(synth, c.channel, 10, c.pan);
        fluid_synth_cc(synth, c.channel, 91, c.reverb);
        fluid_synth_cc(synth, c.channel, 93, c.chorus);
        // Expression starts at 100 and holds until a controller 11 event from the score replaces
        // it.
        fluid_synth_cc(synth, c.channel, 11, 100);
    }

    const double secondsPerBeat = 60.0 / score.bpm;
    auto frameAt = [&](double beat, double nudge) {
        // At 90 bpm and swing 0.56, beat 2.5 becomes 0.003 + 2.56 * 0.6667 = 1.7097 s, frame 75396
        // at 44100 Hz. A nudge of -7 ms on beat 0 outweighs the lead-in, so the time is clamped at
        // 0.
        double t = kLeadInSeconds + swungBeat(beat, score.swing) * secondsPerBeat + nudge;
        return (int64_t)std::llround(std::max(0.0, t) * rate);
    };
    // Exactly the length of the bars, with nothing added for lead-in or reverb tail, so the loop
    // stays in time: 72 bars of 4 at 90 bpm make 192 s, or 8467200 frames at 44100 Hz.
    const int64_t total =
        (int64_t)std::llround(score.bars * score.beatsPerBar * secondsPerBeat * rate);

    // Notes to frames; a repeated key on one channel is let go before it is struck again.
    struct Span {
        int64_t on, off;
        int channel, key, velocity;
    };
    std::map<std::pair<int, int>, std::vector<Span>> byKey;
    for (const ScoreNote &n : score.notes) {
        if (!(channelMask & (1u << n.channel)))
            continue;
        int64_t on = frameAt(n.beat, n.nudge);
        // The end is swung separately from the start, and a note lasts at least one frame.
        int64_t off = std::max(on + 1, frameAt(n.beat + n.len, n.nudge));
        byKey[{n.channel, n.key}].push_back({on, off, n.channel, n.key, n.velocity});
    }
    std::vector<Event> events;
    size_t seq = 0;
    for (auto &entry : byKey) {
        std::vector<Span> &spans = entry.second;
        // Notes arrive part by part and nudges can swap neighbours, so the cut below needs them in
        // order of their final start frames.
        std::stable_sort(spans.begin(), spans.end(),
                         [](const Span &x, const Span &y) { return x.on < y.on; });
        for (size_t i = 0; i < spans.size(); i++) {
            // A note-off names only channel and key, so a late one would silence the newer note.
            // If a span ends at frame 1200 and its key is struck again at 1000, the end moves to
            // 1000, where the note-off sorts ahead of the note-on.
            if (i + 1 < spans.size())
                spans[i].off = std::min(spans[i].off, spans[i + 1].on);
            events.push_back(
                {spans[i].on, 2, seq++, spans[i].channel, spans[i].key, spans[i].velocity});
            events.push_back({spans[i].off, 1, seq++, spans[i].channel, spans[i].key, 0});
        }
    }
    for (const ScoreControl &c : score.controls)
        if (channelMask & (1u << c.channel))
            events.push_back({frameAt(c.beat, 0), 0, seq++, c.channel, c.controller, c.value});
    std::sort(events.begin(), events.end(), [](const Event &x, const Event &y) {
        if (x.frame != y.frame)
            return x.frame < y.frame;
        if (x.order != y.order)
            return x.order < y.order;
        return x.seq < y.seq;
    });

    std::vector<float> out((size_t)total * 2, 0.0f);
    int64_t pos = 0;
    // Advances the synth from pos to end; does nothing when several events share a frame. pos only
    // moves forward, which is why the events must be sorted.
    auto renderTo = [&](int64_t end) {
        while (pos < end) {
            int n = (int)std::min<int64_t>(end - pos, 4096);
            float *p = out.data() + pos * 2;
            // Left and right go to the same buffer at offsets 0 and 1 with a stride of 2, which
            // interleaves them.
            fluid_synth_write_float(synth, n, p, 0, 2, p, 1, 2);
            pos += n;
        }
    };
    for (const Event &e : events) {
        // Later events are dropped, including note-offs; the synth is deleted right after, so
        // notes still held do no harm.
        if (e.frame >= total)
            break;
        renderTo(e.frame);
        if (e.order == 0)
            fluid_synth_cc(synth, e.channel, e.a, e.b);
        else if (e.order == 1)
            fluid_synth_noteoff(synth, e.channel, e.a);
        else
            fluid_synth_noteon(synth, e.channel, e.a, e.b);
    }
    renderTo(total);

    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return out;
}

double integratedLoudness(const std::vector<float> &stereo, int rate) {
    size_t frames = stereo.size() / 2;
    std::vector<double> power[2];
    for (int c = 0; c < 2; c++) {
        Biquad shelf, hp;
        kWeighting(rate, shelf, hp);
        power[c].resize(frames);
        for (size_t i = 0; i < frames; i++) {
            double y = hp.run(shelf.run(stereo[i * 2 + c]));
            power[c][i] = y * y;
        }
    }
    // 400 ms blocks every 100 ms.
    size_t block = (size_t)std::llround(0.4 * rate), hop = (size_t)std::llround(0.1 * rate);
    std::vector<double> blocks;
    // Running sums make each block's energy a single subtraction, although neighbouring blocks
    // overlap by 300 ms.
    std::vector<double> prefix(frames + 1, 0.0);
    for (size_t i = 0; i < frames; i++)
        prefix[i + 1] = prefix[i] + power[0][i] + power[1][i];
    for (size_t start = 0; start + block <= frames; start += hop)
        blocks.push_back((prefix[start + block] - prefix[start]) / block);
    // The floor keeps log10 away from zero: pure silence reads about -200.7, well under the -70
    // gate.
    auto lufs = [](double ms) { return -0.691 + 10.0 * std::log10(std::max(ms, 1e-20)); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t n = 0;
        for (double b : blocks)
            if (lufs(b) > gate) {
                sum += b;
                n++;
            }
        return n ? sum / n : 0.0;
    };
    // Averages are taken over power, not decibels. If the blocks above -70 average -15, the second
    // gate sits at -25 and a block at -30 no longer counts. The loudest block is never below the
    // average, so the second pass always finds one.
    double absolute = gatedMean(-70.0);
    // Reached when the input is silent or shorter than one 400 ms block.
    if (absolute <= 0)
        return -70.0;
    return lufs(gatedMean(lufs(absolute) - 10.0));
}

double truePeak(const std::vector<float> &stereo) {
    static const Oversampler os;
    size_t frames = stereo.size() / 2;
    double peak = 0;
    for (size_t n = 0; n < frames; n++)
        for (int c = 0; c < 2; c++)
            peak = std::max(peak, os.peakAfter(stereo, frames, n, c));
    return peak;
}

void masterForLoop(std::vector<float> &stereo, int rate, double lufs, double ceilingDb) {
    size_t frames = stereo.size() / 2;
    // Also protects the backward pass below, where frames - 1 would wrap round.
    if (frames == 0)
        return;
    // Nothing musical lives below 30 Hz: take the rumble (and any sample offset) out before
    // measuring. The sound font's electric piano and vibraphone are dark, so a little air on
    // top helps the tune through small speakers.
    for (int c = 0; c < 2; c++) {
        Biquad hp = highPass(30.0, 0.7071, rate);
        Biquad air = highShelf(3500.0, 2.0, rate);
        for (size_t i = 0; i < frames; i++)
            stereo[i * 2 + c] = (float)air.run(hp.run(stereo[i * 2 + c]));
    }
    const double ceiling = std::pow(10.0, ceilingDb / 20.0);
    static const Oversampler os;
    // Gain to the target loudness, then limit; limiting takes a little loudness away, so go
    // round twice.
    for (int pass = 0; pass < 2; pass++) {
        // A mix measured at -20 with a target of -15.6 is raised by 4.4 dB, a factor of 1.66.
        double gain = std::pow(10.0, (lufs - integratedLoudness(stereo, rate)) / 20.0);
        for (float &s : stereo)
            s = (float)(s * gain);
        // Gain each frame needs to keep its oversampled peak under the ceiling.
        std::vector<double> g(frames, 1.0);
        bool any = false;
        for (size_t n = 0; n < frames; n++) {
            double p =
                std::max(os.peakAfter(stereo, frames, n, 0), os.peakAfter(stereo, frames, n, 1));
            if (p > ceiling) {
                // With a ceiling of -2.5 dB (0.75), a peak of 1.0 asks for a gain of 0.75.
                g[n] = ceiling / p;
                any = true;
            }
        }
        if (!any)
            continue;
        // Release over ~150 ms forwards, attack over ~3 ms backwards, so the gain glides.
        double rel = 1.0 - std::exp(-1.0 / (0.150 * rate));
        // Fraction of the remaining distance to 1 covered per frame; at 44100 Hz about 0.0076, so
        // the frame before a gain of 0.75 may have at most about 0.752.
        double att = 1.0 - std::exp(-1.0 / (0.003 * rate));
        // Both passes only ever lower g, so no frame gets more gain than its own peak allows. The
        // backward one makes the gain start falling before a peak arrives, without delaying the
        // audio.
        for (size_t n = 1; n < frames; n++)
            g[n] = std::min(g[n], g[n - 1] + (1.0 - g[n - 1]) * rel);
        for (size_t n = frames - 1; n-- > 0;)
            g[n] = std::min(g[n], g[n + 1] + (1.0 - g[n + 1]) * att);
        for (size_t n = 0; n < frames; n++)
            for (int c = 0; c < 2; c++)
                stereo[n * 2 + c] = (float)(stereo[n * 2 + c] * g[n]);
    }
    // The loop seam: a few silent-start samples and a short fade over the reverb's last breath.
    const double pi = 3.14159265358979323846;
    // About 88 frames at 44100 Hz, shorter than the 3 ms lead-in. The first frame is multiplied by
    // 0.
    size_t fadeIn = std::min(frames, (size_t)(0.002 * rate));
    for (size_t n = 0; n < fadeIn; n++)
        for (int c = 0; c < 2; c++)
            stereo[n * 2 + c] = (float)(stereo[n * 2 + c] * (double)n / fadeIn);
    size_t fadeOut = std::min(frames, (size_t)(0.4 * rate));
    for (size_t i = 0; i < fadeOut; i++) {
        size_t n = frames - fadeOut + i;
        // Counting from i + 1 brings the weight to 0 on the very last frame, so both sides of the
        // seam meet at silence.
        double w = 0.5 + 0.5 * std::cos(pi * (double)(i + 1) / fadeOut);
        for (int c = 0; c < 2; c++)
            stereo[n * 2 + c] = (float)(stereo[n * 2 + c] * w);
    }
    // With a ceiling below 0 dB the limiter already holds samples under 1; the clamp keeps the
    // range when a caller passes a higher one.
    for (float &s : stereo)
        s = std::max(-1.0f, std::min(1.0f, s));
}

} // namespace soundgen
