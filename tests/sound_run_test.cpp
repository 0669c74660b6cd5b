// What the headless runner plays (--audio-out): the whole game's sound, the same on every
// run, the music at its true pitch and every effect where the frame trace shows its event.
#include "host/wavfile.h"
#include "sound_support.h"
#include "support/bytes.h"
#include "support/gamerun.h"
#include "support/tempdir.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using snd::Samples;

// A run's exit status and print-out, the sound it played and its trace.
struct Played : support::GameRun {
    std::string bytes; // the WAV file
    std::vector<support::Frame> frames;
    Samples samples() const { return support::samples16(bytes, 44); } // behind the header
};

// Runs the game headless in a fresh folder; FILES are written into it first (name, bytes).
Played runHeadless(const std::string &args,
                   const std::vector<std::pair<std::string, std::string>> &files = {}) {
    support::TempDir dir;
    for (const auto &f : files)
        dir.write(f.first, f.second);
    return Played{
        support::runGame(dir, "--headless " + args +
                                  " --card-dir card --audio-out played.wav --trace t.json"),
        dir.read("played.wav"), support::readTrace(dir.file("t.json"))};
}

const std::string replay = support::sourcePath("tests/replays/level0.txt");

// The header of a 48 kHz 16-bit stereo PCM file of FRAMES sample frames.
std::string header(long frames) {
    std::string s = "RIFF";
    support::putLE32(s, (uint32_t)(36 + frames * 4));
    s += "WAVEfmt ";
    support::putLE32(s, 16);
    support::putLE16(s, 1);
    support::putLE16(s, 2);
    support::putLE32(s, 48000);
    support::putLE32(s, 192000);
    support::putLE16(s, 4);
    support::putLE16(s, 16);
    s += "data";
    support::putLE32(s, (uint32_t)(frames * 4));
    return s;
}

TEST(PlayedSound, OneFrameOfSoundPerShownFrame) {
    const struct {
        const char *tv;
        int perFrame;
    } modes[] = {{"ntsc", 800}, {"pal", 960}, {"mpal", 800}};
    for (const auto &m : modes) {
        Played p = runHeadless(std::string("--frames 40 --tv ") + m.tv);
        ASSERT_EQ(p.status, 0) << p.err;
        EXPECT_EQ(p.bytes.substr(0, 44), header(40L * m.perFrame)) << m.tv;
        EXPECT_EQ(p.bytes.size(), 44 + 40u * m.perFrame * 4) << m.tv;
    }
}

// Best normalised correlation of PLAYED (left channel, from sample frame FROM on, LENGTH
// frames) with the source's left channel read at SPEED source frames per played frame, over
// small lags. The test's own linear interpolation is coarse, but enough to tell right from
// 8.8 % off.
double correlation(const Samples &played, const Samples &source, double speed, long from,
                   long length) {
    double best = 0;
    for (int lag = -64; lag <= 64; lag += 2) {
        double sxy = 0, sxx = 0, syy = 0;
        for (long n = from; n < from + length; n++) {
            double t = (double)(n + lag) * speed;
            long i = (long)t;
            double f = t - (double)i;
            if (i < 0 || 2 * (i + 1) >= (long)source.size())
                continue;
            double y = source[2 * i] * (1 - f) + source[2 * (i + 1)] * f;
            double x = played[2 * n];
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
        if (sxx > 0 && syy > 0)
            best = std::max(best, sxy / std::sqrt(sxx * syy));
    }
    return best;
}

// The title plays the music alone. It was made at 44.1 kHz and is played at 48 kHz: the
// played sound must follow the source in time, not run 8.8 % ahead.
TEST(PlayedSound, MusicAtItsTruePitch) {
    Played p = runHeadless("--frames 300");
    ASSERT_EQ(p.status, 0) << p.err;
    Samples played = p.samples();
    ASSERT_EQ(played.size(), 300u * 800 * 2);
    Samples source = snd::decodeAll("sound/drift2005.mp3");
    ASSERT_GT(source.size(), 44100u * 10);
    const long from = 48000 * 2, length = 48000 / 2;
    double truePitch = correlation(played, source, 44100.0 / 48000, from, length);
    double tooFast = correlation(played, source, 1.0, from, length);
    EXPECT_GT(truePitch, 0.95);
    EXPECT_LT(tooFast, 0.5);
}

// Residual energy of the played left channel over an effect's span when the effect (divided
// by its volume) is taken away at sample frame AT.
double residual(const Samples &played, const Samples &effect, int volume, long at) {
    double e = 0;
    long n = std::min<long>((long)effect.size() / 2, 48000);
    for (long i = 0; i < n; i++) {
        long k = 2 * (at + i);
        if (k >= (long)played.size())
            break;
        double d = played[(size_t)k] - effect[(size_t)(2 * i)] / volume;
        e += d * d;
    }
    return e;
}

// Where in the played sound the effect starts, among the block starts from BEFORE blocks
// before the frame's time to AFTER blocks after it.
long effectStart(const Samples &played, const Samples &effect, int volume, int frame) {
    const long block = AUDIO_BLOCK_SIZE / 4, now = (long)(frame - 1) * 800;
    long best = -1;
    double bestResidual = 0;
    for (long b = now / block - 4; b <= now / block + 6; b++) {
        if (b < 0)
            continue;
        // What is left of the sound there with the effect taken away, as a share of it: the
        // music's own loudness varies from place to place.
        double r = residual(played, effect, volume, b * block) /
                   residual(played, Samples(effect.size(), 0), 1, b * block);
        if (best < 0 || r < bestResidual) {
            best = b * block;
            bestResidual = r;
        }
    }
    return best;
}

// An effect started in the frame before the mix of frame K sounds from the start of the next
// block the DMA takes after that mix: within two blocks of frame K's time.
TEST(PlayedSound, EffectsWhereTheTraceShowsTheirEvents) {
    Played p = runHeadless("--input " + support::shellQuoted(replay));
    ASSERT_EQ(p.status, 0) << p.err;
    ASSERT_GT(p.frames.size(), 1000u);
    Samples played = p.samples();
    ASSERT_EQ(played.size(), p.frames.size() * 800 * 2);

    struct Effect {
        const char *file;
        int volume;
        const char *key; // the trace key whose rise starts it
        Samples samples;
    } kinds[] = {{"sound/sonarbeep.mp3", BLOCKDESTROY_VOLUME, "destroyedBlocks", {}},
                 {"sound/zip.mp3", ZIP_VOLUME, "ziping", {}},
                 {"sound/applause.mp3", APPLAUSE_VOLUME, "level", {}}};
    int checked = 0;
    for (Effect &k : kinds) {
        snd::TestSound s(k.file, 1, k.volume);
        ASSERT_EQ(s.load(), "");
        const int16_t *v = (const int16_t *)s.s.data;
        k.samples.assign(v, v + s.s.filesize / 2);
        for (size_t f = 1; f < p.frames.size(); f++) {
            if (p.frames[f].at(k.key) <= p.frames[f - 1].at(k.key))
                continue;
            const int frame = (int)f + 1;
            const long now = (long)(frame - 1) * 800;
            long at = effectStart(played, k.samples, k.volume, frame);
            SCOPED_TRACE(std::string(k.file) + " at frame " + std::to_string(frame));
            EXPECT_GE(at, now);
            EXPECT_LE(at, now + 2 * AUDIO_BLOCK_SIZE / 4);
            const Samples none(k.samples.size(), 0);
            EXPECT_LT(residual(played, k.samples, k.volume, at),
                      0.9 * residual(played, none, 1, at))
                << "the effect is not what sounds there";
            checked++;
        }
    }
    EXPECT_GE(checked, 22) << "20 blocks, a zip and applause";
}

// Without a "sound/music.mp3" of the player's own the playlist holds the built-in piece alone;
// with one, it plays first (from the host folder, through the loader thread), then the
// built-in piece, in turn.
TEST(PlayedSound, PlayersOwnMusicTakesTurnsWithTheBuiltInPiece) {
    const std::string missing = "Error: Cannot open file \"sound/music.mp3\".\n";
    Played alone = runHeadless("--frames 2");
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find(missing), std::string::npos) << alone.out;

    // The zip effect is short enough to hear the turn within two seconds.
    snd::TestSound zip("sound/zip.mp3", 1, MUSIC_VOLUME);
    ASSERT_EQ(zip.load(), "");
    Played own =
        runHeadless("--frames 120", {{"sound/music.mp3", support::builtinBytes("sound/zip.mp3")}});
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.out.find(missing), std::string::npos) << own.out;
    const Samples played = own.samples();
    const int16_t *z = (const int16_t *)zip.s.data;
    const long zipValues = zip.s.filesize / 2;
    double diff = 0, energy = 0;
    for (long i = 0; i < zipValues; i++) {
        double d = played[(size_t)i] - z[i] / MUSIC_VOLUME;
        diff += d * d;
        energy += (double)(z[i] / MUSIC_VOLUME) * (z[i] / MUSIC_VOLUME);
    }
    EXPECT_LT(diff, energy * 0.01) << "the player's piece comes first";
    // Its end: the rest of its last block, and the block after it, carry no music.
    const long block = AUDIO_BLOCK_SIZE / 2;
    const long quiet = (zipValues / block + 2) * block;
    EXPECT_EQ(Samples(played.begin() + zipValues, played.begin() + quiet),
              Samples((size_t)(quiet - zipValues), 0));
    double after = 0;
    for (long i = quiet; i < quiet + 48000; i++)
        after += std::abs(played[(size_t)i]);
    EXPECT_GT(after / 48000, 100) << "then the built-in piece";
}

// "Switch Music" in the in-game menu: the music stops at a block's end, the game goes on
// silently (paused, nothing else sounds), and the music comes back from where it stopped.
TEST(PlayedSound, SwitchMusicStopsThePieceWhereItIs) {
    // The title, "1 Player", the level banner; then START, the menu's fourth item, A twice.
    const std::string start = "2 -\n1 A\n62 -\n1 START\n2 -\n";
    const std::string toItem = "1 UP\n1 -\n1 UP\n1 -\n1 UP\n1 -\n1 DOWN\n1 -\n1 DOWN\n1 -\n"
                               "1 DOWN\n1 -\n";
    const std::string off = start + toItem + "1 A\n121 -\n1 A\n120 -\n";
    const std::string on = start + toItem + "243 -\n"; // the same frames, music left on
    Played withBreak = runHeadless("--input in.txt", {{"in.txt", off}});
    Played without = runHeadless("--input in.txt", {{"in.txt", on}});
    ASSERT_EQ(withBreak.status, 0) << withBreak.err;
    ASSERT_EQ(without.status, 0) << without.err;
    const Samples b = withBreak.samples(), a = without.samples();
    ASSERT_EQ(a.size(), b.size());

    // The longest run of silence, cut to whole blocks.
    size_t runStart = 0, runLength = 0;
    for (size_t i = 0, n = 0; i < b.size(); i++) {
        n = b[i] == 0 ? n + 1 : 0;
        if (n > runLength) {
            runLength = n;
            runStart = i + 1 - n;
        }
    }
    const size_t block = AUDIO_BLOCK_SIZE / 2;
    const size_t from = (runStart + block - 1) / block * block;
    const size_t to = (runStart + runLength) / block * block;
    ASSERT_GT(to, from + 70 * block) << "about two seconds without music";
    EXPECT_LT(to, from + 85 * block);
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + (long)from, a.begin()));
    EXPECT_TRUE(std::equal(b.begin() + (long)to, b.end(), a.begin() + (long)from))
        << "the music goes on from the sample where it stopped";
}

// A player's own music with its cover art in front plays from its first frame of music, the
// same as the bare file, without a line; so does one with the tags players' files carry at
// their end.
TEST(PlayedSound, PlayersOwnTaggedMusicPlaysAsTheBareFile) {
    const std::string bare = support::builtinBytes("sound/drift2005.mp3");
    Played plain = runHeadless("--frames 124", {{"sound/music.mp3", bare}});
    ASSERT_EQ(plain.status, 0) << plain.err;
    Played tagged = runHeadless("--frames 124",
                                {{"sound/music.mp3", snd::id3v2Tag(snd::coverArt(1 << 20)) + bare +
                                                         "TAG" + std::string(125, ' ')}});
    ASSERT_EQ(tagged.status, 0) << tagged.err;
    EXPECT_EQ(tagged.out, plain.out);
    EXPECT_EQ(tagged.out.find("Error: recoverable"), std::string::npos) << tagged.out;
    EXPECT_TRUE(tagged.bytes == plain.bytes) << "the same sound";
}

TEST(PlayedSound, TwoRunsGiveTheSameBytes) {
    Played a = runHeadless("--input " + support::shellQuoted(replay));
    Played b = runHeadless("--input " + support::shellQuoted(replay));
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_GT(a.bytes.size(), 44u + 4000 * 800 * 4);
    EXPECT_TRUE(a.bytes == b.bytes);
}

TEST(PlayedSound, BadOptions) {
    const struct {
        std::string args, message;
    } cases[] = {
        {"--frames 5 --audio-out x.wav",
         "quenora: --audio-out needs --headless (a window plays the sound on the device)\n"},
        {"--headless --frames 5 --audio-out nowhere/x.wav",
         "quenora: cannot write sound file 'nowhere/x.wav'\n"},
        {"--headless --frames 5 --audio-out=", "quenora: bad value '' for --audio-out: expected a "
                                               "file name\n"},
    };
    for (const auto &c : cases) {
        support::TempDir dir;
        support::GameRun run = support::runGame(dir, c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(run.err, c.message);
    }
}

// The header's sizes are 32 bits: the writer holds no more frames than they can count, and
// at its limit (a small one here) it stops with one line, leaving a file whose header matches
// what it holds.
TEST(AudioOut, FullFileStopsWithOneLine) {
    EXPECT_LE(36 + 4 * (unsigned long long)WavFile::kMaxFrames, 0xFFFFFFFFull);
    EXPECT_GT(36 + 4 * (unsigned long long)(WavFile::kMaxFrames + 1), 0xFFFFFFFFull);

    support::TempDir dir;
    WavFile out(5);
    std::string error;
    ASSERT_TRUE(out.open(dir.file("full.wav"), 48000, error)) << error;
    const int16_t values[] = {1, 2, 3, 4, 5, 6, 7, 8};
    testing::internal::CaptureStderr();
    out.add(values, 8);     // four frames
    out.add(values, 4);     // two, of which one fits
    out.add(nullptr, 4);    // none
    out.add(values + 2, 2); // none
    std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(out.finish(48000, error)) << error;
    EXPECT_EQ(printed, "quenora: sound file '" + dir.file("full.wav") +
                           "' is full at 5 sample frames; the sound after that is not written\n");
    EXPECT_EQ(support::samples16(dir.read("full.wav"), 44),
              Samples({1, 2, 3, 4, 5, 6, 7, 8, 1, 2}));
    EXPECT_EQ(dir.read("full.wav").substr(0, 44), header(5));
}

} // namespace
