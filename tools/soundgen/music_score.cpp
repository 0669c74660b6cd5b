// "drift2005": a calm piece in F major at 90 beats per minute, 72 bars of 4/4 (3 min 12 s).
//
//   bars  0- 3  intro    vibraphone motif over the F / Bb vamp
//   bars  4-19  A        main theme on electric piano, nylon guitar and a soft pad behind
//   bars 20-27  B        second theme (dotted 3+3+2 rhythm) on vibraphone, strings enter
//   bars 28-35  A'       first half of the theme on flute
//   bars 36-43  bridge   moves to D flat, vibraphone over strings, drums almost gone
//   bars 44-59  A''      theme on piano and vibraphone, then flute with a vibraphone counter-line
//   bars 60-67  B'       second theme on flute in thirds with the vibraphone
//   bars 68-71  outro    the intro vamp, ending on a C13sus chord that leads back to bar 0
//
// Chord voicings, the pad, the strings' guide-tone lines, the guitar and the bass are derived
// from the chord chart with smooth voice leading; the melodies are written out by hand.
#include "music_score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace soundgen {
namespace {

// General MIDI channels of the arrangement (channel 9 is the drum kit).
enum Channel {
    kPiano = 0,   // Rhodes, melody
    kKeys = 1,    // Rhodes, chords
    kVibes = 2,   // vibraphone
    kFlute = 3,   // flute
    kGuitar = 4,  // nylon guitar
    kBass = 5,    // fretless bass
    kPad = 6,     // halo pad
    kStrings = 7, // slow strings
    kBells = 8,   // vibraphone again, for broken chords under the vibraphone tune
    kDrums = 9,   // brush kit
};

// Where each section starts, in bars.
constexpr int kIntro = 0, kA1 = 4, kB1 = 20, kA2 = 28, kBridge = 36, kA3 = 44, kB2 = 60,
              kOutro = 68, kBars = 72;

// Fixed-seed generator for the humanising, so every render is identical.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    double uniform() { return (double)(next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }
    // Bell-shaped in [-1, 1]: the mean of three uniforms.
    double soft() { return (uniform() + uniform() + uniform()) / 3.0; }

  private:
    uint64_t state_;
};

int clampInt(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
int mod12(int v) {
    return ((v % 12) + 12) % 12;
}

const int kNaturalClass[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G

// Letter and accidentals ("C", "Eb", "F#") at the start of `s` -> semitones above that
// octave's C (may step outside 0..11); `used` gets the characters read.
int parseNoteName(const std::string &s, size_t &used) {
    if (s.empty() || s[0] < 'A' || s[0] > 'G')
        return -100;
    int v = kNaturalClass[s[0] - 'A'];
    used = 1;
    while (used < s.size() && (s[used] == 'b' || s[used] == '#')) {
        v += s[used] == 'b' ? -1 : 1;
        used++;
    }
    return v;
}

int parsePitchClass(const std::string &s, size_t &used) {
    int v = parseNoteName(s, used);
    return v < -12 ? -1 : mod12(v);
}

// "A4", "Db5" -> MIDI key (C4 = 60), or -1.
int parseKey(const std::string &s) {
    size_t used = 0;
    int v = parseNoteName(s, used);
    if (v < -12 || used >= s.size() || s[used] < '0' || s[used] > '9')
        return -1;
    return (std::atoi(s.c_str() + used) + 1) * 12 + v;
}

// Chord qualities: all tones (from the root), the four notes of the upper voicing the keys and
// pad play (the bass has the root), and the two guide tones the strings lead through.
struct Quality {
    const char *name;
    std::vector<int> tones;
    std::vector<int> upper;
    int guide[2];
    int fifth;
    bool dominant;
};

const std::vector<Quality> &qualities() {
    static const std::vector<Quality> q = {
        {"maj9", {0, 4, 7, 11, 14}, {4, 7, 11, 14}, {4, 11}, 7, false},
        {"m9", {0, 3, 7, 10, 14}, {3, 7, 10, 14}, {3, 10}, 7, false},
        {"m11", {0, 3, 7, 10, 17}, {3, 7, 10, 17}, {3, 10}, 7, false},
        {"m7", {0, 3, 7, 10}, {3, 7, 10, 14}, {3, 10}, 7, false},
        {"m6", {0, 3, 7, 9, 14}, {3, 7, 9, 14}, {3, 9}, 7, false},
        {"7", {0, 4, 7, 10, 14}, {4, 7, 10, 14}, {4, 10}, 7, true},
        {"13", {0, 4, 10, 14, 21}, {4, 9, 10, 14}, {4, 10}, 7, true},
        {"7b9", {0, 4, 7, 10, 13}, {4, 7, 10, 13}, {4, 10}, 7, true},
        {"7sus4", {0, 5, 7, 10, 14}, {5, 7, 10, 14}, {5, 10}, 7, true},
        {"9sus4", {0, 5, 7, 10, 14}, {5, 7, 10, 14}, {5, 10}, 7, true},
        {"13sus", {0, 5, 9, 10, 14}, {5, 9, 10, 14}, {5, 10}, 7, true},
    };
    return q;
}

struct Chord {
    int root = 0;
    const Quality *quality = nullptr;
    double beat = 0; // start
    double len = 0;  // beats
    int bar = 0;
};

// The chord chart, one string per bar; two chords in a bar split it in halves.
std::vector<std::string> chartText() {
    const std::vector<std::string> intro = {"Fmaj9", "Bbmaj9", "Fmaj9", "Gm9 C9sus4"};
    const std::vector<std::string> a = {
        "Fmaj9", "Em7 A7", "Dm9", "Cm9 F7", "Bbmaj9", "Bbm6", "Am7 D7b9", "Gm9 C9sus4",
        "Fmaj9", "Em7 A7", "Dm9", "Cm9 F7", "Bbmaj9", "Bbm6", "Gm9 C13",  "Fmaj9"};
    const std::vector<std::string> b = {"Dm9", "Bbmaj9", "Gm9",    "A7sus4 A7b9",
                                        "Dm9", "Bbmaj9", "Ebmaj9", "C9sus4"};
    const std::vector<std::string> bridge = {"Dbmaj9", "Ebm9", "Fm11", "Gbmaj9",
                                             "Ebm9",   "Ab13", "Bbm6", "C9sus4 C7b9"};
    const std::vector<std::string> outro = {"Fmaj9", "Bbmaj9", "Gm9 C13sus", "C13sus"};
    std::vector<std::string> chart;
    auto add = [&](const std::vector<std::string> &section, size_t count) {
        for (size_t i = 0; i < count; i++)
            chart.push_back(section[i]);
    };
    add(intro, 4);
    add(a, 16);
    add(b, 8);
    add(a, 8);
    add(bridge, 8);
    add(a, 16);
    add(b, 8);
    add(outro, 4);
    return chart;
}

struct LineNote {
    double beat;
    double len;
    int key;
    bool phraseEnd; // followed by a rest or the end of the line
};

class Composer {
  public:
    Composer() : rng_(0x5EED2005u) {}
    Score compose();

  private:
    Score score_;
    Rng rng_;
    std::vector<Chord> chords_;
    std::vector<LineNote> melody_; // the tune of the moment, to keep accompaniment out of its way
    std::string problem_;
    std::vector<bool> written_; // notes of written lines, which the clash pass never touches

    static double barBeat(int bar) { return bar * 4.0; }
    double dynamics(double beat) const;

    bool parseChart();
    std::vector<LineNote> parseLine(const std::string &text, int startBar);
    void note(int channel, double beat, double len, int key, int velocity, double nudgeMs);
    void control(int channel, double beat, int controller, int value);

    struct LineStyle {
        int velocity = 72;
        double legato = 0.93;
        double timingMs = 7;
        int transpose = 0;
        bool isMelody = true;
    };
    void line(int channel, int startBar, const std::string &text, const LineStyle &style);

    std::vector<int> voicingClasses(const Chord &c) const;
    std::vector<const Chord *> chordsIn(int bar0, int bar1) const;

    enum class Comp { Hold, Charleston, Dotted };
    void keys(int bar0, int bar1, Comp style, int velocity);
    void guitar(int bar0, int bar1, int velocity);
    void vibesArpeggio(int bar0, int bar1, int velocity);
    void pad(int bar0, int bar1, int velocity);
    void strings(int bar0, int bar1, int velocity);
    enum class Bass { Whole, Half, Ballad, Dotted };
    void bass(int bar0, int bar1, Bass style, int velocity);
    void drums(int bar, int level, bool fill);
    void swell(int channel, int bar0, int bar1, double periodBars, int low, int high);
    void resolveClashes();

    // Voice-leading state of the chord instruments.
    std::vector<int> keysPrev_, guitarPrev_, padPrev_, vibesPrev_;
    int guideHigh_ = -1, guideLow_ = -1;
};

double Composer::dynamics(double beat) const {
    // Section levels; the piece swells into B and the last A and sinks in the bridge.
    int bar = (int)(beat / 4.0);
    if (bar < kA1)
        return 0.92;
    if (bar < kB1)
        return bar < kA1 + 8 ? 0.92 : 0.97;
    if (bar < kA2)
        return 1.0;
    if (bar < kBridge)
        return 0.96;
    if (bar < kA3)
        return 0.86;
    if (bar < kB2)
        return 1.04;
    if (bar < kOutro)
        return bar < kB2 + 6 ? 1.03 : 0.95;
    return 0.9;
}

bool Composer::parseChart() {
    const std::vector<std::string> chart = chartText();
    if ((int)chart.size() != kBars) {
        problem_ = "chord chart has the wrong number of bars";
        return false;
    }
    for (int bar = 0; bar < kBars; bar++) {
        std::istringstream in(chart[bar]);
        std::vector<std::string> names;
        std::string name;
        while (in >> name)
            names.push_back(name);
        for (size_t i = 0; i < names.size(); i++) {
            size_t used = 0;
            Chord c;
            c.root = parsePitchClass(names[i], used);
            std::string q = names[i].substr(used);
            for (const Quality &quality : qualities())
                if (q == quality.name)
                    c.quality = &quality;
            if (c.root < 0 || !c.quality) {
                problem_ = "unknown chord " + names[i];
                return false;
            }
            c.len = 4.0 / names.size();
            c.beat = barBeat(bar) + i * c.len;
            c.bar = bar;
            chords_.push_back(c);
        }
    }
    return true;
}

// A line is written as "KEY:EIGHTHS" tokens ("A4:3"), "r:N" for a rest, "-:N" to hold the
// previous note longer, and "|" at each bar line (checked, so a miscounted bar is caught).
std::vector<LineNote> Composer::parseLine(const std::string &text, int startBar) {
    std::vector<LineNote> out;
    std::istringstream in(text);
    std::string tok;
    int pos = 0; // eighths from the start bar
    while (in >> tok) {
        if (tok == "|") {
            if (pos % 8 != 0 && problem_.empty())
                problem_ = "line at bar " + std::to_string(startBar) + " miscounted near bar " +
                           std::to_string(startBar + pos / 8);
            continue;
        }
        size_t colon = tok.find(':');
        if (colon == std::string::npos) {
            problem_ = "bad token " + tok;
            continue;
        }
        std::string what = tok.substr(0, colon);
        int len = std::atoi(tok.c_str() + colon + 1);
        if (what == "r") {
            if (!out.empty())
                out.back().phraseEnd = true;
        } else if (what == "-") {
            if (!out.empty())
                out.back().len += len * 0.5;
        } else {
            int key = parseKey(what);
            if (key < 0) {
                problem_ = "bad note " + tok;
                continue;
            }
            out.push_back({barBeat(startBar) + pos * 0.5, len * 0.5, key, false});
        }
        pos += len;
    }
    if (!out.empty())
        out.back().phraseEnd = true;
    return out;
}

void Composer::note(int channel, double beat, double len, int key, int velocity, double nudgeMs) {
    ScoreNote n;
    n.beat = beat;
    n.len = len;
    n.channel = channel;
    n.key = clampInt(key, 0, 127);
    n.velocity = clampInt(velocity, 1, 127);
    n.nudge = nudgeMs / 1000.0;
    score_.notes.push_back(n);
}

void Composer::control(int channel, double beat, int controller, int value) {
    score_.controls.push_back({beat, channel, controller, clampInt(value, 0, 127)});
}

// Places a written line. The melody's velocity follows its shape: higher notes a little
// stronger, down-beats leaning, phrase ends easing off, and a small random spread.
void Composer::line(int channel, int startBar, const std::string &text, const LineStyle &style) {
    std::vector<LineNote> notes = parseLine(text, startBar);
    for (LineNote &n : notes) {
        n.key += style.transpose;
        double frac = n.beat - std::floor(n.beat);
        double accent = frac == 0.0 ? ((int)n.beat % 2 == 0 ? 5 : 2) : -2;
        double contour = (n.key - 72) * 0.7;
        double ending = n.phraseEnd ? -4 : 0;
        double v =
            (style.velocity + accent + contour + ending + rng_.soft() * 4) * dynamics(n.beat);
        double len = n.phraseEnd ? n.len * 0.85 : n.len * style.legato;
        note(channel, n.beat, len, n.key, (int)std::lround(v), rng_.soft() * style.timingMs);
        written_.resize(score_.notes.size(), false);
        written_.back() = true;
        if (style.isMelody)
            melody_.push_back(n);
    }
}

std::vector<const Chord *> Composer::chordsIn(int bar0, int bar1) const {
    std::vector<const Chord *> out;
    for (const Chord &c : chords_)
        if (c.bar >= bar0 && c.bar < bar1)
            out.push_back(&c);
    return out;
}

// The upper-voicing pitch classes of a chord, with any note a semitone under a melody note of
// that chord swapped for the fifth (or the root), so no minor ninth rubs against the tune.
std::vector<int> Composer::voicingClasses(const Chord &c) const {
    std::vector<int> tune;
    for (const LineNote &m : melody_)
        if (m.beat < c.beat + c.len - 1e-9 && m.beat + m.len > c.beat + 1e-9)
            tune.push_back(mod12(m.key));
    auto clashes = [&](int pc) {
        for (int t : tune)
            if (mod12(t - pc) == 1)
                return true;
        return false;
    };
    std::vector<int> out;
    auto has = [&](int pc) {
        for (int o : out)
            if (o == pc)
                return true;
        return false;
    };
    for (int iv : c.quality->upper) {
        int pc = mod12(c.root + iv);
        if (clashes(pc)) {
            int five = mod12(c.root + c.quality->fifth);
            if (!clashes(five) && !has(five))
                pc = five;
            else if (!clashes(c.root) && !has(c.root))
                pc = c.root;
            else
                continue;
        }
        if (!has(pc))
            out.push_back(pc);
    }
    return out;
}

// Picks octaves for the pitch classes inside [lo, hi] that move least from the previous chord,
// keeping the voicing compact and free of muddy seconds low down.
std::vector<int> voiceLead(const std::vector<int> &pcs, int lo, int hi, std::vector<int> &prev) {
    std::vector<std::vector<int>> options;
    for (int pc : pcs) {
        std::vector<int> o;
        for (int k = lo; k <= hi; k++)
            if (mod12(k) == pc)
                o.push_back(k);
        options.push_back(o);
    }
    std::vector<int> best;
    double bestScore = 1e9;
    std::vector<size_t> idx(pcs.size(), 0);
    double center = (lo + hi) * 0.5;
    while (true) {
        std::vector<int> v;
        bool ok = true;
        for (size_t i = 0; i < pcs.size(); i++) {
            if (options[i].empty()) {
                ok = false;
                break;
            }
            v.push_back(options[i][idx[i]]);
        }
        if (ok) {
            std::sort(v.begin(), v.end());
            double s = 0;
            for (size_t i = 0; i < v.size(); i++)
                for (size_t j = i + 1; j < v.size(); j++)
                    if (v[j] - v[i] == 1 || v[j] - v[i] == 13)
                        s += 30; // minor seconds and ninths inside a chord grate
            for (size_t i = 1; i < v.size(); i++) {
                if (v[i] == v[i - 1])
                    s += 100;
                if (v[i] - v[i - 1] <= 2 && v[i - 1] < 55)
                    s += 8;
            }
            if (v.size() >= 2 && v.back() - v[v.size() - 2] == 1)
                s += 6; // a semitone on top sounds sour
            if (v.back() - v.front() > 16)
                s += 20;
            double mean = 0;
            for (int k : v)
                mean += k;
            mean /= v.size();
            if (prev.size() == v.size()) {
                for (size_t i = 0; i < v.size(); i++)
                    s += std::abs(v[i] - prev[i]);
                s += std::fabs(mean - center) * 0.35;
            } else {
                s += std::fabs(mean - center) * 1.5;
            }
            if (s < bestScore) {
                bestScore = s;
                best = v;
            }
        }
        size_t i = 0;
        while (i < idx.size()) {
            if (++idx[i] < options[i].size())
                break;
            idx[i] = 0;
            i++;
        }
        if (i == idx.size())
            break;
    }
    prev = best;
    return best;
}

// Electric piano chords, lightly rolled from the bottom up.
void Composer::keys(int bar0, int bar1, Comp style, int velocity) {
    for (const Chord *c : chordsIn(bar0, bar1)) {
        std::vector<int> v = voiceLead(voicingClasses(*c), 52, 71, keysPrev_);
        std::vector<std::pair<double, double>> hits; // offset, length (beats)
        bool full = c->len > 3;
        switch (style) {
        case Comp::Hold:
            hits = {{0, c->len}};
            break;
        case Comp::Charleston:
            hits = full ? std::vector<std::pair<double, double>>{{0, 1.5}, {1.5, 2.5}}
                        : std::vector<std::pair<double, double>>{{0, 2}};
            break;
        case Comp::Dotted:
            hits = full ? std::vector<std::pair<double, double>>{{0, 1.5}, {1.5, 1.5}, {3, 1}}
                        : std::vector<std::pair<double, double>>{{0, 1.5}, {1.5, 0.5}};
            break;
        }
        for (size_t h = 0; h < hits.size(); h++) {
            double at = c->beat + hits[h].first;
            double roll = 0;
            double shape = h == 0 ? 0 : -6;
            for (size_t i = 0; i < v.size(); i++) {
                int vel = (int)std::lround((velocity + shape + rng_.soft() * 4 - (double)i) *
                                           dynamics(at));
                note(kKeys, at, hits[h].second * 0.96, v[i], vel, roll + rng_.soft() * 3);
                roll += 9 + rng_.uniform() * 3;
            }
        }
    }
}

// Nylon guitar, finger-picked: the bass note on the chord's first eighth, then a rolling
// figure through the voicing; every note rings on until the chord changes.
void Composer::guitar(int bar0, int bar1, int velocity) {
    for (const Chord *c : chordsIn(bar0, bar1)) {
        std::vector<int> v = voiceLead(voicingClasses(*c), 55, 72, guitarPrev_);
        int low = 40 + mod12(c->root - 4); // E2..D#3
        static const int order[8] = {-1, 1, 2, 3, 0, 2, 3, 1};
        int steps = (int)std::lround(c->len * 2);
        for (int e = 0; e < steps; e++) {
            int slot = order[e];
            int key = slot < 0 ? low : v[std::min<size_t>(slot, v.size() - 1)];
            double at = c->beat + e * 0.5;
            double ring = std::min(2.0, c->beat + c->len - at);
            double accent = e == 0 ? 6 : (e % 2 == 0 ? 0 : -5);
            int vel = (int)std::lround((velocity + accent + rng_.soft() * 5) * dynamics(at));
            note(kGuitar, at, ring, key, vel, rng_.soft() * 6);
        }
    }
}

// Vibraphone broken chords for the bridge, a music-box texture in place of the guitar.
void Composer::vibesArpeggio(int bar0, int bar1, int velocity) {
    for (const Chord *c : chordsIn(bar0, bar1)) {
        std::vector<int> v = voiceLead(voicingClasses(*c), 58, 76, vibesPrev_);
        static const int order[8] = {0, 2, 1, 3, 2, 1, 3, 2};
        int steps = (int)std::lround(c->len * 2);
        for (int e = 0; e < steps; e++) {
            int key = v[std::min<size_t>(order[e], v.size() - 1)];
            double at = c->beat + e * 0.5;
            double accent = e % 2 == 0 ? 3 : -3;
            int vel = (int)std::lround((velocity + accent + rng_.soft() * 4) * dynamics(at));
            note(kBells, at, 0.45, key, vel, rng_.soft() * 5);
        }
    }
}

// Holds chord tones across chord changes when they stay the same, so pads do not re-attack.
class Sustainer {
  public:
    Sustainer(std::vector<ScoreNote> &notes, int channel) : notes_(notes), channel_(channel) {}
    void chord(const std::vector<int> &keys, double beat, double len, int velocity) {
        std::map<int, size_t> next;
        for (int k : keys) {
            auto it = open_.find(k);
            if (it != open_.end() &&
                notes_[it->second].beat + notes_[it->second].len >= beat - 1e-9) {
                notes_[it->second].len = beat + len - notes_[it->second].beat;
                next[k] = it->second;
            } else {
                ScoreNote n;
                n.beat = beat;
                n.len = len;
                n.channel = channel_;
                n.key = k;
                n.velocity = clampInt(velocity, 1, 127);
                notes_.push_back(n);
                next[k] = notes_.size() - 1;
            }
        }
        open_ = next;
    }

  private:
    std::vector<ScoreNote> &notes_;
    int channel_;
    std::map<int, size_t> open_;
};

void Composer::pad(int bar0, int bar1, int velocity) {
    Sustainer s(score_.notes, kPad);
    for (const Chord *c : chordsIn(bar0, bar1)) {
        std::vector<int> pcs = voicingClasses(*c);
        std::vector<int> v = voiceLead(pcs, 53, 70, padPrev_);
        s.chord(v, c->beat, c->len, (int)std::lround(velocity * dynamics(c->beat)));
    }
}

// Two sustained string voices walking the guide tones (thirds and sevenths) of the chords:
// mostly falling by half steps, the quiet counter-line under the tune.
void Composer::strings(int bar0, int bar1, int velocity) {
    Sustainer s(score_.notes, kStrings);
    for (const Chord *c : chordsIn(bar0, bar1)) {
        int g[2] = {mod12(c->root + c->quality->guide[0]), mod12(c->root + c->quality->guide[1])};
        auto nearest = [](int pc, int target, int lo, int hi) {
            int best = -1;
            for (int k = lo; k <= hi; k++)
                if (mod12(k) == pc && (best < 0 || std::abs(k - target) < std::abs(best - target)))
                    best = k;
            return best;
        };
        int hiT = guideHigh_ < 0 ? 70 : guideHigh_, loT = guideLow_ < 0 ? 63 : guideLow_;
        int bestHi = -1, bestLo = -1, bestCost = 1 << 20;
        for (int swap = 0; swap < 2; swap++) {
            int h = nearest(g[swap], hiT, 62, 77), l = nearest(g[1 - swap], loT, 55, 69);
            if (h <= l)
                continue;
            int cost = std::abs(h - hiT) + std::abs(l - loT);
            if (cost < bestCost) {
                bestCost = cost;
                bestHi = h;
                bestLo = l;
            }
        }
        if (bestHi < 0)
            continue;
        guideHigh_ = bestHi;
        guideLow_ = bestLo;
        s.chord({bestLo, bestHi}, c->beat, c->len, (int)std::lround(velocity * dynamics(c->beat)));
    }
}

// Fretless bass. Leading notes into the next chord are the nearest tone of the current chord,
// or a chromatic step from below over dominant chords.
void Composer::bass(int bar0, int bar1, Bass style, int velocity) {
    auto rootKey = [](int pc) { return 34 + mod12(pc - 10); }; // Bb1..A2
    std::vector<const Chord *> cs = chordsIn(bar0, bar1);
    for (size_t i = 0; i < cs.size(); i++) {
        const Chord *c = cs[i];
        int r = rootKey(c->root);
        int fifth = r + c->quality->fifth;
        if (fifth > 50)
            fifth -= 12;
        int nextRoot = r;
        const Chord *after = c + 1;
        if (after < chords_.data() + chords_.size())
            nextRoot = rootKey(after->root);
        int lead = nextRoot - 1;
        if (!c->quality->dominant) {
            int best = -1;
            for (int k = r - 5; k <= r + 14; k++) {
                bool tone = false;
                for (int t : c->quality->tones)
                    tone = tone || mod12(k - r - t) == 0;
                if (tone && k != nextRoot && mod12(k - nextRoot) != 0 &&
                    (best < 0 || std::abs(k - nextRoot) < std::abs(best - nextRoot)))
                    best = k;
            }
            lead = best >= 0 ? best : fifth;
        }
        struct Hit {
            double at, len;
            int key;
            int accent;
        };
        std::vector<Hit> hits;
        bool full = c->len > 3;
        switch (style) {
        case Bass::Whole:
            hits = {{0, c->len, r, 0}};
            break;
        case Bass::Half:
            hits = full ? std::vector<Hit>{{0, 2, r, 0}, {2, 2, fifth, -6}}
                        : std::vector<Hit>{{0, 2, r, 0}};
            break;
        case Bass::Ballad:
            hits = full ? std::vector<Hit>{{0, 1.5, r, 0},
                                           {1.5, 0.5, r, -12},
                                           {2, 1.5, fifth, -5},
                                           {3.5, 0.5, lead, -8}}
                        : std::vector<Hit>{{0, 1.5, r, 0}, {1.5, 0.5, lead, -8}};
            break;
        case Bass::Dotted:
            hits = full ? std::vector<Hit>{{0, 1.5, r, 0}, {1.5, 1.5, fifth, -5}, {3, 1, lead, -7}}
                        : std::vector<Hit>{{0, 1.5, r, 0}, {1.5, 0.5, lead, -8}};
            break;
        }
        for (const Hit &h : hits) {
            double at = c->beat + h.at;
            int vel = (int)std::lround((velocity + h.accent + rng_.soft() * 4) * dynamics(at));
            note(kBass, at, h.len * 0.92, h.key, vel, rng_.soft() * 5);
        }
    }
}

// Brushes. Level 1: kick, swirl and hi-hat foot; 2: brushed back-beat and soft closed hi-hat;
// 3: the ride cymbal's lilt instead of the hi-hat. A fill is a soft brush roll on beat four.
void Composer::drums(int bar, int level, bool fill) {
    const int kick = 36, snare = 38, snare2 = 39, swirl = 40, hat = 42, foot = 44, ride = 51;
    double b0 = barBeat(bar);
    auto hit = [&](double beat, int key, int vel, double len = 0.5) {
        int v = (int)std::lround((vel + rng_.soft() * 5) * dynamics(b0 + beat));
        note(kDrums, b0 + beat, len, key, v, rng_.soft() * 4);
    };
    if (level <= 0)
        return;
    hit(0, kick, 52);
    if (level == 1) {
        if (bar % 2 == 0)
            hit(0, swirl, 34, 3.5);
        hit(1, foot, 30);
        hit(3, foot, 28);
    } else {
        hit(1.5, kick, 30);
        if (level >= 3)
            hit(2, kick, 36);
        hit(1, snare, 44);
        if (!fill)
            hit(3, snare, 47);
        if (bar % 2 == 0)
            hit(0, swirl, 26, 1.5);
        if (level == 2) {
            for (int e = 0; e < 8; e++)
                hit(e * 0.5, hat, e % 2 == 0 ? 30 : 21);
        } else {
            const double r[6] = {0, 1, 1.5, 2, 3, 3.5};
            const int rv[6] = {36, 31, 24, 34, 31, 24};
            for (int i = 0; i < 6; i++)
                hit(r[i], ride, rv[i]);
            hit(1, foot, 26);
            hit(3, foot, 26);
            if (!fill)
                hit(3.5, snare2, 18);
        }
    }
    if (fill)
        for (int i = 0; i < 4; i++)
            hit(3 + i * 0.25, i % 2 ? snare2 : snare, 24 + i * 6);
}

// Where two sounding notes rub a minor second or ninth apart for more than an eighth, the
// accompaniment note gives way: shortened if it was already sounding, dropped otherwise. The
// pad yields first, then guitar and vibraphone patterns, chords, strings, bass.
void Composer::resolveClashes() {
    std::vector<ScoreNote> &ns = score_.notes;
    written_.resize(ns.size(), false);
    auto rank = [&](size_t i) {
        if (written_[i])
            return 100;
        switch (ns[i].channel) {
        case kPad:
            return 0;
        case kGuitar:
        case kBells:
            return 1;
        case kKeys:
            return 2;
        case kStrings:
            return 3;
        default:
            return 4;
        }
    };
    std::vector<size_t> order;
    for (size_t i = 0; i < ns.size(); i++)
        if (ns[i].channel != kDrums)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return ns[x].beat < ns[y].beat; });
    std::vector<bool> dropped(ns.size(), false);
    for (size_t oi = 0; oi < order.size(); oi++) {
        size_t a = order[oi];
        for (size_t oj = oi + 1; oj < order.size() && !dropped[a]; oj++) {
            size_t b = order[oj];
            if (ns[b].beat >= ns[a].beat + ns[a].len)
                break;
            if (dropped[b])
                continue;
            int d = std::abs(ns[a].key - ns[b].key);
            if (d != 1 && d != 13)
                continue;
            double start = std::max(ns[a].beat, ns[b].beat);
            double overlap = std::min(ns[a].beat + ns[a].len, ns[b].beat + ns[b].len) - start;
            if (overlap < 0.45)
                continue;
            if (written_[a] && written_[b])
                continue;
            size_t victim = rank(a) <= rank(b) ? a : b;
            if (start - ns[victim].beat >= 0.5)
                ns[victim].len = start - ns[victim].beat;
            else
                dropped[victim] = true;
        }
    }
    std::vector<ScoreNote> kept;
    for (size_t i = 0; i < ns.size(); i++)
        if (!dropped[i])
            kept.push_back(ns[i]);
    ns = kept;
}

// Expression swells for the sustained instruments: low at the phrase start, fullest mid-phrase.
void Composer::swell(int channel, int bar0, int bar1, double periodBars, int low, int high) {
    const double pi = 3.14159265358979323846;
    for (double b = barBeat(bar0); b < barBeat(bar1) - 1e-9; b += 0.5) {
        double phase = (b - barBeat(bar0)) / (periodBars * 4.0);
        double shape = 0.5 - 0.5 * std::cos(2 * pi * phase);
        control(channel, b, 11, (int)std::lround(low + (high - low) * shape));
    }
}

Score Composer::compose() {
    score_ = Score();
    score_.bpm = 90;
    score_.swing = 0.56;
    score_.beatsPerBar = 4;
    score_.bars = kBars;
    // channel, bank, program, volume, pan, reverb, chorus
    score_.channels = {
        {kPiano, 0, 4, 100, 70, 58, 40},  {kKeys, 0, 4, 74, 42, 62, 45},
        {kVibes, 0, 11, 122, 84, 66, 20}, {kFlute, 0, 73, 84, 50, 72, 10},
        {kGuitar, 0, 24, 86, 90, 52, 15}, {kBass, 0, 35, 88, 62, 22, 0},
        {kPad, 0, 94, 74, 64, 80, 60},    {kStrings, 0, 49, 74, 36, 80, 30},
        {kBells, 0, 11, 112, 40, 70, 25}, {kDrums, 128, 40, 102, 60, 42, 0},
    };
    if (!parseChart()) {
        score_.bars = 0;
        score_.problem = problem_;
        return score_;
    }

    // ---- Melodies (written first, so the accompaniment can keep out of their way) ----
    const std::string themeA =
        "r:1 A4:1 C5:1 E5:3 D5:2 | r:1 G4:1 B4:1 D5:3 C#5:2 | r:1 F4:1 A4:1 C5:1 E5:2 F5:2 | "
        "Eb5:3 D5:1 C5:2 A4:2 | r:1 D5:1 F5:1 A5:3 G5:2 | F5:3 Db5:1 C5:2 Bb4:2 | "
        "r:1 C5:1 E5:1 G5:1 F#5:3 Eb5:1 | D5:3 Bb4:1 C5:3 r:1 |";
    const std::string themeA2 =
        "r:1 A4:1 C5:1 E5:3 D5:2 | r:1 G4:1 B4:1 D5:3 C#5:2 | r:1 D5:1 E5:1 F5:1 A5:3 G5:1 | "
        "F5:2 Eb5:2 D5:1 C5:1 A4:2 | r:1 F5:1 D5:1 C5:3 D5:2 | Db5:3 C5:1 Bb4:2 G4:2 | "
        "Bb4:1 D5:1 F5:1 A5:1 G5:2 E5:2 | F5:6 r:2 |";
    const std::string themeB =
        "E5:3 D5:3 A4:2 | C5:3 D5:3 F5:2 | F5:3 D5:3 Bb4:2 | D5:2 E5:2 C#5:4 | "
        "E5:3 D5:3 A4:2 | C5:3 D5:3 A5:2 | G5:3 F5:3 D5:2 | D5:3 C5:5 |";
    // The same tune a third (or so) below, all chord tones, for the last B.
    const std::string themeBThirds =
        "C5:3 A4:3 F4:2 | A4:3 Bb4:3 D5:2 | D5:3 Bb4:3 G4:2 | A4:2 B4:2 A4:4 | "
        "C5:3 A4:3 F4:2 | A4:3 Bb4:3 F5:2 | Eb5:3 D5:3 Bb4:2 | Bb4:3 G4:5 |";
    const std::string bridgeTune = "F5:6 Eb5:2 | Db5:4 Bb4:4 | C5:3 Eb5:3 Ab5:2 | F5:6 Db5:2 | "
                                   "Bb4:3 Db5:3 F5:2 | Eb5:4 C5:2 F5:2 | Db5:6 C5:2 | F5:4 E5:4 |";
    // Vibraphone counter-line under the flute in the second half of the last A: the falling
    // guide tones in the second theme's dotted rhythm.
    const std::string counterA =
        "A4:3 A4:3 G4:2 | G4:4 G4:2 A4:2 | F4:3 F4:3 A4:2 | Eb4:4 Eb4:2 F4:2 | "
        "D4:3 D4:3 F4:2 | Db4:3 F4:3 Bb3:2 | Bb3:4 E4:4 | F4:3 A4:3 C5:2 |";
    const std::string introVibes = "A4:3 C5:3 E5:2 | D5:3 C5:3 A4:2 | A4:3 C5:3 G5:2 | "
                                   "F5:3 D5:3 C5:2 |";
    const std::string outroVibes = "A4:3 C5:3 E5:2 | D5:3 C5:3 A4:2 | F5:3 D5:1 C5:4 |";

    LineStyle lead;
    lead.velocity = 76;
    LineStyle soft = lead;
    soft.velocity = 58;
    soft.isMelody = false;

    // Intro and outro motif (not the tune: the chords may use any of their notes under it).
    LineStyle motif = soft;
    motif.velocity = 66;
    line(kVibes, kIntro, introVibes, motif);
    line(kVibes, kOutro, outroVibes, motif);

    // A: electric piano.
    line(kPiano, kA1, themeA + " " + themeA2, lead);
    // B: vibraphone.
    LineStyle vib = lead;
    vib.velocity = 94;
    line(kVibes, kB1, themeB, vib);
    // A': flute.
    LineStyle fl = lead;
    fl.velocity = 82;
    fl.legato = 0.97;
    line(kFlute, kA2, themeA, fl);
    // Bridge: vibraphone, with the electric piano doubling it an octave down, very softly.
    line(kVibes, kBridge, bridgeTune, vib);
    LineStyle under = soft;
    under.velocity = 44;
    under.transpose = -12;
    line(kPiano, kBridge, bridgeTune, under);
    // A'': piano and vibraphone in unison, then flute over the vibraphone counter-line.
    line(kPiano, kA3, themeA, lead);
    LineStyle unison = soft;
    unison.velocity = 60;
    line(kVibes, kA3, themeA, unison);
    line(kFlute, kA3 + 8, themeA2, fl);
    LineStyle counter = soft;
    counter.velocity = 54;
    line(kVibes, kA3 + 8, counterA, counter);
    // B': flute, the vibraphone a third below.
    line(kFlute, kB2, themeB, fl);
    LineStyle thirds = soft;
    thirds.velocity = 60;
    line(kVibes, kB2, themeBThirds, thirds);

    // ---- Accompaniment ----
    // Intro: held chords, pad, bass; the brushes come in on bar 2.
    keys(kIntro, kA1, Comp::Hold, 56);
    pad(kIntro, kA1, 62);
    bass(kIntro, kA1, Bass::Whole, 70);
    drums(kIntro + 2, 1, false);
    drums(kIntro + 3, 1, true);

    // A: guitar and pad under the piano; the groove gets going in the second half.
    guitar(kA1, kB1, 50);
    pad(kA1, kB1, 50);
    bass(kA1, kA1 + 8, Bass::Half, 74);
    bass(kA1 + 8, kB1, Bass::Ballad, 76);
    for (int b = kA1; b < kB1; b++)
        drums(b, b < kA1 + 8 ? 1 : 2, b == kB1 - 1);

    // B: piano chords in the dotted rhythm, strings, ride cymbal.
    keys(kB1, kA2, Comp::Dotted, 58);
    strings(kB1, kA2, 60);
    bass(kB1, kA2, Bass::Dotted, 76);
    for (int b = kB1; b < kA2; b++)
        drums(b, 3, b == kA2 - 1);

    // A': flute over guitar, piano and strings.
    guitar(kA2, kBridge, 46);
    keys(kA2, kBridge, Comp::Charleston, 50);
    strings(kA2, kBridge, 56);
    bass(kA2, kBridge, Bass::Ballad, 76);
    for (int b = kA2; b < kBridge; b++)
        drums(b, 2, b == kBridge - 1);

    // Bridge: thin and floating.
    vibesArpeggio(kBridge, kA3, 50);
    pad(kBridge, kA3, 58);
    strings(kBridge, kA3, 62);
    bass(kBridge, kA3, Bass::Half, 70);
    for (int b = kBridge; b < kA3; b++)
        drums(b, b < kA3 - 1 ? 1 : 2, b == kA3 - 1);

    // A'': the fullest section.
    guitar(kA3, kB2, 50);
    strings(kA3, kA3 + 8, 60);
    keys(kA3 + 8, kB2, Comp::Charleston, 50);
    pad(kA3 + 8, kB2, 46);
    bass(kA3, kB2, Bass::Ballad, 78);
    for (int b = kA3; b < kB2; b++)
        drums(b, 3, b == kA3 + 7 || b == kB2 - 1);

    // B': flute and vibraphone in thirds, piano chords, strings.
    keys(kB2, kOutro, Comp::Dotted, 56);
    strings(kB2, kOutro, 58);
    bass(kB2, kOutro, Bass::Dotted, 76);
    for (int b = kB2; b < kOutro; b++)
        drums(b, b < kOutro - 2 ? 3 : 2, false);

    // Outro: the intro's vamp, thinning out; the last chord is struck on beat 3 of bar 70 and
    // let go early in bar 71 so everything has died away when the loop starts again.
    keys(kOutro, kBars - 1, Comp::Hold, 54);
    pad(kOutro, kBars, 56);
    bass(kOutro, kBars - 1, Bass::Whole, 68);
    drums(kOutro, 1, false);
    drums(kOutro + 1, 1, false);
    {
        int v = (int)std::lround(40 * dynamics(barBeat(kOutro + 2)));
        note(kDrums, barBeat(kOutro + 2), 0.5, 36, v, 0);
    }
    resolveClashes();

    // The last chord's piano and bass ring over the bar line; then everything is let go
    // after beat 2 of the last bar.
    const double stop = barBeat(kBars - 1) + 1.0;
    for (ScoreNote &n : score_.notes)
        if ((n.channel == kKeys || n.channel == kBass) && n.beat >= barBeat(kBars - 2) + 2 &&
            n.beat + n.len > barBeat(kBars - 1) - 0.25)
            n.len = stop - n.beat;
    for (ScoreNote &n : score_.notes)
        if (n.beat < stop && n.beat + n.len > stop)
            n.len = stop - n.beat;
    std::vector<ScoreNote> kept;
    for (const ScoreNote &n : score_.notes)
        if (n.beat < stop)
            kept.push_back(n);
    score_.notes = kept;

    // ---- Expression ----
    swell(kPad, kIntro, kA1, 4, 70, 104);
    swell(kPad, kA1, kB1, 2, 74, 100);
    swell(kPad, kBridge, kA3, 4, 70, 108);
    swell(kPad, kA3 + 8, kB2, 2, 74, 98);
    swell(kPad, kOutro, kBars, 4, 60, 100);
    swell(kStrings, kB1, kA2, 4, 72, 110);
    swell(kStrings, kA2, kBridge, 4, 68, 100);
    swell(kStrings, kBridge, kA3, 4, 70, 114);
    swell(kStrings, kA3, kA3 + 8, 4, 70, 106);
    swell(kStrings, kB2, kOutro, 4, 74, 110);

    if (!problem_.empty()) {
        score_.bars = 0;
        score_.problem = problem_;
    }
    return score_;
}

} // namespace

Score buildDriftScore() {
    Composer c;
    return c.compose();
}

} // namespace soundgen
