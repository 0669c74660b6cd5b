// MP3 decoding: the dither arithmetic, mp3_read's pieces and ends, damaged frames, mono
// files, and files streamed through the loader thread.
#include "sound_support.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using snd::Samples;

// ---------------------------------------------------------------- arithmetic

TEST(Dither, RandomGenerator) {
    EXPECT_EQ(prng(0), 0x3C6EF35Fu);
    EXPECT_EQ(prng(1), 0x3C88596Cu);
    EXPECT_EQ(prng(0xFFFFFFFFu), 0x3C558D52u) << "the product wraps at 32 bits";
    EXPECT_EQ(prng(0x1'0000'0001ul), 0x3C88596Cu) << "only the low 32 bits of the state count";
}

// Worked out by hand from the algorithm, one step after the other from a zero state.
struct DitherStep {
    mad_fixed_t sample;
    short result;
    mad_fixed_t error0, error1, error2, random;
};

TEST(Dither, SequenceFromZeroState) {
    const DitherStep steps[] = {
        {0, 1, -8192, 0, 0, 1013904223},                       // bias and the first random step
        {0, -1, 0, -4096, 0, 1196435762},                      // the error fed back
        {0x08000000, 16385, -4096, 0, -4096, -775096599},      // one half
        {-0x10000000, -32768, 0, -2048, 0, -1426500812},       // the lowest value
        {0x7FFFFFFF, -32768, 0, 0, -2048, 1649599747},         // the sum wraps, then clips
        {-0x7FFFFFFF, -32768, -1879050239, 0, 0, -1624324474}, // clipped: the error stays
        {12345, -32768, 0, -939525119, 0, 1476291629},
        {0, 32767, 8191, 0, -939525119, -1546035288},
    };
    audio_dither d{};
    for (const DitherStep &s : steps) {
        SCOPED_TRACE(s.sample);
        EXPECT_EQ(audio_linear_dither(16, s.sample, &d), s.result);
        EXPECT_EQ(d.error[0], s.error0);
        EXPECT_EQ(d.error[1], s.error1);
        EXPECT_EQ(d.error[2], s.error2);
        EXPECT_EQ(d.random, s.random);
    }
}

TEST(Dither, MonoFrameFillsBothChannelsFromTheLeftState) {
    left_dither = audio_dither{};
    right_dither = audio_dither{};
    mad_pcm pcm{};
    pcm.channels = 1;
    pcm.length = 3;
    pcm.samples[0][0] = 0;
    pcm.samples[0][1] = 0x08000000;
    pcm.samples[0][2] = -0x04000000;
    short out[6];
    convertToPCM(&pcm, out);
    audio_dither expect{};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(out[2 * i], audio_linear_dither(16, pcm.samples[0][i], &expect));
        EXPECT_EQ(out[2 * i + 1], out[2 * i]);
    }
    EXPECT_EQ(right_dither.random, 0) << "the right channel's state is not used";
}

// ---------------------------------------------------------------- mp3_read

using snd::explosion;
using snd::framesOf;
using snd::Mp3File;
using snd::sonar;

TEST(Mp3Read, EveryFrameIsDecodedUpToTheLastOne) {
    for (const Mp3File &f : {sonar, explosion}) {
        SCOPED_TRACE(f.name);
        std::string log;
        Samples all = snd::decodeAll(f.name, 4992, &log);
        EXPECT_EQ(log, "");
        ASSERT_GT(framesOf(f), 4);
        EXPECT_EQ(all.size(), (size_t)framesOf(f) * 1152 * 2);
    }
}

TEST(Mp3Read, RequestSizes) {
    support::HostDir host;
    Samples whole = snd::decodeAll(sonar.name);
    ASSERT_GT(whole.size(), 20000u);
    left_dither = audio_dither{};
    right_dither = audio_dither{};
    mp3_stream_t *fd = mp3_open(sonar.name);
    ASSERT_NE(fd, nullptr);
    std::vector<int16_t> buf(8192, 0x5555);
    EXPECT_EQ(mp3_read(fd, buf.data(), 0), 0);
    EXPECT_EQ(mp3_read(fd, buf.data(), -4), 0);
    EXPECT_EQ(mp3_read(fd, buf.data(), -100000), 0);
    EXPECT_EQ(buf[0], 0x5555) << "nothing delivered";
    // Above 8192 bytes: pieces of 3840, summed, the same bytes as any other schedule.
    EXPECT_EQ(mp3_read(fd, buf.data(), 9000), 9000);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 4500, whole.begin()));
    EXPECT_EQ(buf[4500], 0x5555);
    EXPECT_EQ(mp3_read(fd, buf.data(), 5888), 5888) << "5888 is served in one piece";
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 2944, whole.begin() + 4500));
    mp3_close(fd);

    // A request of 8192 bytes is served in one piece too, and decoding runs ahead to twice
    // that, which the output buffer cannot hold: on a fresh stream it fails.
    fd = mp3_open(snd::sonar.name);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mp3_read(fd, buf.data(), 8192), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: out of mp3 output buffer.\n");
    mp3_close(fd);
}

TEST(Mp3Read, ShortLastPieceThenEndForEver) {
    const int piece = 4992;
    Samples whole = snd::decodeAll(sonar.name, piece);
    int lastPiece = (int)(whole.size() * 2 % piece);
    ASSERT_NE(lastPiece, 0) << "choose a piece size that does not divide the length";
    mp3_stream_t *fd = mp3_open(sonar.name);
    ASSERT_NE(fd, nullptr);
    std::vector<unsigned char> buf(piece);
    std::vector<int> results;
    for (int r; (r = mp3_read(fd, buf.data(), piece)) > 0;)
        results.push_back(r);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back(), lastPiece);
    EXPECT_EQ(std::count(results.begin(), results.end(), piece), (long)results.size() - 1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(mp3_read(fd, buf.data(), piece), -1);
    mp3_close(fd);
}

TEST(Mp3Read, MonoFileGivesEqualChannels) {
    Samples all = snd::decodeAll(explosion.name);
    ASSERT_FALSE(all.empty());
    int loud = 0;
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
        ASSERT_EQ(all[i], all[i + 1]) << "at sample frame " << i / 2;
        loud += std::abs(all[i]) > 1000;
    }
    EXPECT_GT(loud, 1000) << "the file is not silent";
}

// Damaged files: libmad says what it met first, in one line, and decoding goes on; the errors
// after it are counted in one line when the file ends. Garbage before the first frame costs
// nothing but the line. Garbage between two frames also costs the frames whose bit reservoir
// lay behind it ("bad main_data_begin pointer").
TEST(Mp3Read, DamageGivesRecoverableLinesAndDecodingGoesOn) {
    support::HostDir host;
    const std::string good = support::builtinBytes(sonar.name);
    const int frames = framesOf(sonar);
    const std::string lostSync = "Error: recoverable frame level error (lost synchronization)\n";
    const std::string junk(37, '\x5a');

    host.write("front.mp3", junk + good);
    std::string log;
    Samples all = snd::decodeAll("front.mp3", 4992, &log);
    EXPECT_EQ(log, lostSync);
    EXPECT_EQ(all.size(), (size_t)frames * 1152 * 2) << "every frame decoded";

    std::string middle = good;
    middle.insert((size_t)sonar.frameBytes * 5, junk);
    host.write("middle.mp3", middle);
    all = snd::decodeAll("middle.mp3", 4992, &log);
    ASSERT_EQ(log.substr(0, lostSync.size()), lostSync);
    const std::string more = log.substr(lostSync.size());
    const std::string tail = " more in \"middle.mp3\")\n";
    EXPECT_TRUE(more.rfind("Error: recoverable frame level error (", 0) == 0 &&
                more.size() > tail.size() &&
                more.compare(more.size() - tail.size(), tail.size(), tail) == 0 &&
                std::count(more.begin(), more.end(), '\n') == 1)
        << log;
    EXPECT_GE(all.size(), (size_t)(frames - 3) * 1152 * 2) << "decoding went on to the end";
}

// What a music file of the player's often carries around its frames: ID3v2 tags in front
// (cover art: a megabyte of bytes that are no frames, here with the frame sync bytes such
// data is full of), an APE tag and an ID3v1 tag behind. None of it reaches the decoder: the
// file plays as the bare frames do, from its first frame and without a line.
std::string apeTag(bool withHeader) {
    std::string items = std::string("\x05\0\0\0\0\0\0\0", 8) + "Title" + '\0' + "Sonar";
    auto part = [&](bool isHeader) {
        std::string p = "APETAGEX";
        support::putLE32(p, 2000);
        support::putLE32(p, (uint32_t)(items.size() + 32)); // the items and the footer
        support::putLE32(p, 1);
        support::putLE32(p, (withHeader ? 0x80000000u : 0) | (isHeader ? 0x20000000u : 0));
        return p + std::string(8, '\0');
    };
    return (withHeader ? part(true) : "") + items + part(false);
}

std::string id3v1() {
    std::string tag = "TAG" + std::string("Sonar") + std::string(120, ' ');
    tag[127] = 12; // a genre
    return tag;
}

TEST(Mp3Tags, AreSkippedAndTheFramesPlayAsBare) {
    support::HostDir host;
    const std::string good = support::builtinBytes(sonar.name);
    host.write("bare.mp3", good);
    std::string log;
    const Samples bare = snd::decodeAll("bare.mp3", 4992, &log);
    ASSERT_EQ(log, "");
    ASSERT_FALSE(bare.empty());
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"cover art", snd::id3v2Tag(snd::coverArt(1 << 20)) + good},
        {"tag with a footer", snd::id3v2Tag(snd::coverArt(5000), true) + good},
        {"two tags", snd::id3v2Tag(snd::coverArt(3000)) + snd::id3v2Tag("TIT2") + good},
        {"ID3v1 behind", good + id3v1()},
        {"APE behind", good + apeTag(false)},
        {"APE with a header, then ID3v1", good + apeTag(true) + id3v1()},
        {"all of them", snd::id3v2Tag(snd::coverArt(70000), true) + good + apeTag(true) + id3v1()},
    };
    for (const auto &c : cases) {
        host.write("tagged.mp3", c.bytes);
        EXPECT_EQ(snd::decodeAll("tagged.mp3", 4992, &log), bare) << c.name;
        EXPECT_EQ(log, "") << c.name;
    }
}

// A tag that claims more bytes than the file has leaves nothing to decode: the stream ends at
// once, without a line, rather than decode the tag's bytes.
TEST(Mp3Tags, ATagLongerThanTheFileLeavesNothing) {
    support::HostDir host;
    std::string tag = snd::id3v2Tag(snd::coverArt(100));
    tag[6] = 0x7F; // 256 MB
    host.write("short.mp3", tag + support::builtinBytes(sonar.name));
    std::string log;
    EXPECT_TRUE(snd::decodeAll("short.mp3", 4992, &log).empty());
    EXPECT_EQ(log, "");
}

// A file that is no MP3 at all, or one with much garbage before its music: each call decodes
// through a bounded share of the garbage and gives silence for what it could not decode (or
// the noise of the false frames it found), so the mixer is never kept long, and the music after
// the garbage still plays. The errors are one line, and one count.
TEST(Mp3Read, GarbageCostsEachCallABoundedShare) {
    support::HostDir host;
    const std::string junk = snd::coverArt(2 << 20);
    host.write("junk.mp3", junk);
    mp3_stream_t *fd = mp3_open("junk.mp3");
    ASSERT_NE(fd, nullptr);
    testing::internal::CaptureStdout();
    std::vector<unsigned char> buf(4992);
    int calls = 0, whole = 0;
    for (int r; (r = mp3_read(fd, buf.data(), (int)buf.size())) > 0; calls++)
        whole += r == (int)buf.size();
    mp3_close(fd);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(whole, calls) << "every piece whole";
    EXPECT_GE(calls, (int)(junk.size() / (kMp3JunkPerRead + MP3_INPUT_SIZE)));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find(" more in \"junk.mp3\")"), std::string::npos) << log;

    const std::string good = support::builtinBytes(sonar.name);
    host.write("bare.mp3", good);
    const Samples bare = snd::decodeAll("bare.mp3");
    host.write("late.mp3", snd::noise(300000, false) + good);
    std::string lateLog;
    const Samples late = snd::decodeAll("late.mp3", 4992, &lateLog);
    ASSERT_GE(late.size(), bare.size());
    const size_t lead = late.size() - bare.size();
    EXPECT_GE(lead, (size_t)4992) << "silence while the garbage is decoded";
    EXPECT_TRUE(std::all_of(late.begin(), late.begin() + lead, [](int16_t v) { return v == 0; }));
    size_t firstDiff = 0;
    while (firstDiff < bare.size() && bare[firstDiff] == late[lead + firstDiff])
        firstDiff++;
    EXPECT_TRUE(std::equal(bare.begin(), bare.end(), late.begin() + lead))
        << "the music after the garbage plays whole; lead " << lead << " of " << late.size()
        << ", first difference at " << firstDiff << " of " << bare.size() << ", log " << lateLog;
}

TEST(Mp3Read, MissingFile) {
    support::HostDir host;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mp3_open("sound/none.mp3"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error: Cannot open file \"sound/none.mp3\".\n");
}

TEST(Mp3Read, SizeEstimate) {
    mp3_stream_t *fd = mp3_open(explosion.name);
    ASSERT_NE(fd, nullptr);
    int bytes = (int)support::builtinBytes(explosion.name).size();
    EXPECT_EQ(mp3_getFilesize(fd), 12 * bytes - 6143);
    mp3_close(fd);
}

// The first COUNT frames of an MPEG-1 Layer III file without tags.
std::string firstFrames(const std::string &file, int count) {
    static const int kbits[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int rates[4] = {44100, 48000, 32000};
    size_t at = 0;
    for (int i = 0; i < count && at + 4 <= file.size(); i++) {
        const unsigned char *h = (const unsigned char *)file.data() + at;
        at += (size_t)(144000 * kbits[h[2] >> 4] / rates[(h[2] >> 2) & 3] + ((h[2] >> 1) & 1));
    }
    return file.substr(0, at);
}

// An MP3 whose frames change their rate part way would play the later ones at the first one's
// pitch: preloading refuses it with one line, and a stream plays up to the change (less what
// the decoder read ahead), says so once, and plays no more, not even when started again.
TEST(LoadSound, Mp3WhoseRateChangesIsRefused) {
    support::HostDir host;
    const std::string at48 = support::builtinBytes(snd::sonar.name);
    const std::string at44 = firstFrames(support::builtinBytes("sound/drift2005.mp3"), 20);
    const struct {
        std::string bytes;
        int frames; // sample frames at 48 kHz before the change
        const char *message;
    } cases[] = {
        {at48 + at44, snd::framesOf(snd::sonar) * 1152,
         "Error: File \"x.mp3\" cannot be played: its sample rate changes from 48000 Hz to 44100 "
         "Hz.\n"},
        {at44 + at48, 20 * 1152 * 48000 / 44100,
         "Error: File \"x.mp3\" cannot be played: its sample rate changes from 44100 Hz to 48000 "
         "Hz.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        host.write("x.mp3", c.bytes);
        snd::TestSound preloaded("x.mp3", 1);
        EXPECT_EQ(preloaded.load(), c.message);
        EXPECT_FALSE(soundAvailable(&preloaded.s));

        snd::TestSound streamed("x.mp3", 0);
        EXPECT_EQ(streamed.load(), "");
        testing::internal::CaptureStdout();
        Samples out = snd::readAll(&streamed.s);
        play_t node{&streamed.s, 0, nullptr};
        resetData(&node);
        unsigned char block[AUDIO_BLOCK_SIZE];
        EXPECT_LE(readData(&node, block, AUDIO_BLOCK_SIZE), 0) << "refused for good";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_LE((int)out.size() / 2, c.frames);
        EXPECT_GE((int)out.size() / 2, c.frames - 4 * 1152);
    }
}

} // namespace
