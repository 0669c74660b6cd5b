// WAV files: the header checks of openWave, and what loadSound makes of files of every shape.
#include "res/rom.h"
#include "sound_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using snd::Samples;
using snd::WavFile;

// ---------------------------------------------------------------- openWave

struct HeaderCase {
    // Also becomes the test's name through the lambda at the end of the suite, so it must be
    // unique there and made of letters and digits.
    const char *name;
    std::string bytes;
    // It goes to snprintf as the format, so a literal percent sign would have to be doubled.
    const char *message; // %s is the file name; empty: opens
    // Checked, like size, just for headers that open; rows with a message leave both at 0.
    long tell;           // where the open handle stands
    int size;
};

// With a 16-byte format chunk the samples start at 12 + 8 + 16 + 8 = 44, with an 18-byte one at
// 46. BETWEEN pushes the data chunk further back by its own length. The cbSize set here reaches
// the file just when fmtSize is 18 or more, as wavBytes skips the field for a shorter chunk.
std::string canonical(int fmtSize, const std::string &between = "") {
    WavFile w;
    w.fmtSize = fmtSize;
    w.cbSize = 0x1234;
    w.between = between;
    w.data = std::string(400, '\x01');
    return snd::wavBytes(w);
}

// Overwrites as many bytes as WITH has, so the length and all later offsets stay as they were. In
// a canonical file the offsets used are 0 for "RIFF", 8 for "WAVE" and 12 for "fmt ".
std::string replaced(std::string s, size_t at, const char *with) {
    s.replace(at, std::strlen(with), with);
    return s;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HeaderCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const HeaderCase &c, std::ostream *os) {
    *os << c.name;
}

class OpenWave : public testing::TestWithParam<HeaderCase> {};

TEST_P(OpenWave, Header) {
    const HeaderCase &c = GetParam();
    support::HostDir host;
    host.write("t.wav", c.bytes);
    wave_format_ex_t format{};
    // A value no header here yields, so that a write on the failure path would show.
    int size = -7;
    testing::internal::CaptureStdout();
    rom_stream_t *fin = openWave("t.wav", &format, &size);
    std::string printed = testing::internal::GetCapturedStdout();
    // The first character decides: an empty message means the header must open, anything else is
    // the line expected on stdout.
    if (*c.message) {
        EXPECT_EQ(fin, nullptr);
        char expect[200];
        std::snprintf(expect, sizeof expect, c.message, "t.wav");
        EXPECT_EQ(printed, expect);
        EXPECT_EQ(size, -7) << "the size is not written on failure";
        return;
    }
    ASSERT_NE(fin, nullptr) << printed;
    EXPECT_EQ(printed, "");
    // The handle must stand on the first sample byte, just past the data chunk's size field, since
    // the caller reads on from there.
    EXPECT_EQ(rom_tell(fin), c.tell);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(format.wFormatTag, 1);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 48000u);
    // 48000 frames of 2 channels at 2 bytes each: 192000 bytes per second and 4 bytes per frame.
    EXPECT_EQ(format.nAvgBytesPerSec, 192000u);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.wBitsPerSample, 16);
    rom_close(fin);
}

// A well-formed chunk of 12 bytes: the id, a size of 4 that counts the payload alone, and the
// payload "INFO".
std::string listChunk() {
    std::string s = "LIST";
    support::putLE32(s, 4);
    return s + "INFO";
}

// The cuts sit right at the borders of what is read. 19 bytes is one short of the 20 that hold the
// RIFF header and the head of the format chunk. 37 bytes holds the whole 16-byte format chunk from
// offset 20, but one byte less than the 18 that are read for it. 40 bytes ends after the "data" id
// and before its size. Offset 36 in the last two messages is 20 + 16, where the data chunk has to
// follow at once; a valid chunk of another kind there is not skipped.
INSTANTIATE_TEST_SUITE_P(
    Wave, OpenWave,
    testing::Values(HeaderCase{"Canonical", canonical(16), "", 44, 400},
                    HeaderCase{"FormatChunkOf18", canonical(18), "", 46, 400},
                    HeaderCase{"TooShort", canonical(16).substr(0, 19),
                               "Error: Failed to read header of \"%s\".\n", 0, 0},
                    HeaderCase{"NotRiff", replaced(canonical(16), 0, "RIFX"),
                               "Error: File \"%s\" is not a RIFF file.\n", 0, 0},
                    HeaderCase{"NotWave", replaced(canonical(16), 8, "AVI "),
                               "Error: File \"%s\" is not a WAVE file.\n", 0, 0},
                    HeaderCase{"NoFormatChunk", replaced(canonical(16), 12, "fact"),
                               "Error: File \"%s\" is not in wave format.\n", 0, 0},
                    HeaderCase{"FormatCut", canonical(16).substr(0, 37),
                               "Error: Cannot read format of file \"%s\".\n", 0, 0},
                    HeaderCase{"ChunkBeforeData", canonical(16, listChunk()),
                               "Error: Reading file \"%s\" no data at offset 36.\n", 0, 0},
                    HeaderCase{"DataHeaderCut", canonical(16).substr(0, 40),
                               "Error: Reading file \"%s\" no data at offset 36.\n", 0, 0}),
    [](const testing::TestParamInfo<HeaderCase> &i) { return std::string(i.param.name); });

// The format is read as 18 bytes whatever the chunk's declared size, so with 16 the last two come
// from the following chunk's id. The handle still ends up on the samples, as the Canonical case
// shows with its position of 44.
TEST(OpenWaveFormat, SixteenByteChunkLendsTheNextTwoBytesToCbSize) {
    support::HostDir host;
    host.write("a.wav", canonical(16));
    host.write("b.wav", canonical(18));
    wave_format_ex_t format{};
    int size = 0;
    rom_stream_t *a = openWave("a.wav", &format, &size);
    ASSERT_NE(a, nullptr);
    // 'd' is 0x64 and 'a' is 0x61; in little-endian order that makes 0x6164. The shift binds
    // tighter than the or.
    EXPECT_EQ(format.cbSize, 'd' | 'a' << 8) << "the first bytes of \"data\"";
    rom_close(a);
    // The same format struct is used again, so 0x1234 also shows that the second open overwrites
    // the 0x6164 left by the first.
    rom_stream_t *b = openWave("b.wav", &format, &size);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(format.cbSize, 0x1234);
    rom_close(b);
}

TEST(OpenWaveFormat, MissingFile) {
    support::HostDir host;
    wave_format_ex_t format{};
    int size = 0;
    // Capture starts after the host folder is set up, and just the output of openWave is compared.
    testing::internal::CaptureStdout();
    EXPECT_EQ(openWave("none.wav", &format, &size), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Failed to open \"none.wav\".\n");
}

// ---------------------------------------------------------------- loadSound

TEST(LoadSound, NamesItCannotLoad) {
    // Both files exist, so their messages can't come from a failed open. "sound/noext" doesn't
    // exist and is still refused for its missing extension: the name is judged before the file is
    // opened. The upper-case "MP3" shows that the comparison heeds case.
    support::HostDir host;
    host.write("sound/x.ogg", "OggS");
    host.write("sound/x.MP3", "");
    const struct {
        const char *name, *message;
    } cases[] = {
        {"sound/noext", "Error: File \"sound/noext\" cannot be loaded, extension missing.\n"},
        {"sound/x.ogg",
         "Error: File \"sound/x.ogg\" cannot be loaded, extension \"ogg\" is not supported.\n"},
        {"sound/x.MP3",
         "Error: File \"sound/x.MP3\" cannot be loaded, extension \"MP3\" is not supported.\n"},
        {"sound/none.wav", "Error: Failed to open \"sound/none.wav\".\n"},
        {"sound/none.mp3", "Error: Cannot open file \"sound/none.mp3\".\n"},
    };
    for (const auto &c : cases) {
        // A new sound for each case; its destructor calls unloadSound even though loading failed,
        // so unloading has to cope with a sound that never loaded.
        snd::TestSound s(c.name, 1);
        EXPECT_EQ(s.load(), c.message);
        EXPECT_FALSE(soundAvailable(&s.s)) << c.name;
    }
}

// Formats that would play as noise are refused with one line naming the file and format.
TEST(LoadSound, RefusesWhatIsNotSixteenBitPcm) {
    // Each row breaks one condition or more: the sample width, the format tag or the channel
    // count. The rate stays at 48000 Hz, so it can't be the reason for the refusal.
    support::HostDir host;
    const struct {
        int tag, channels, bits;
        const char *message;
    } cases[] = {
        {1, 2, 8,
         "Error: File \"f.wav\" cannot be played: format 1 with 2 channels, 8 bits and 48000 Hz; "
         "only 16-bit PCM with one or two channels plays.\n"},
        {1, 1, 24,
         "Error: File \"f.wav\" cannot be played: format 1 with 1 channels, 24 bits and 48000 Hz; "
         "only 16-bit PCM with one or two channels plays.\n"},
        {2, 2, 4,
         "Error: File \"f.wav\" cannot be played: format 2 with 2 channels, 4 bits and 48000 Hz; "
         "only 16-bit PCM with one or two channels plays.\n"},
        {3, 2, 32,
         "Error: File \"f.wav\" cannot be played: format 3 with 2 channels, 32 bits and 48000 Hz; "
         "only 16-bit PCM with one or two channels plays.\n"},
        {1, 6, 16,
         "Error: File \"f.wav\" cannot be played: format 1 with 6 channels, 16 bits and 48000 Hz; "
         "only 16-bit PCM with one or two channels plays.\n"},
    };
    for (const auto &c : cases) {
        WavFile w;
        w.tag = c.tag;
        w.channels = c.channels;
        w.bits = c.bits;
        // 960 bytes is a whole number of frames in every row: the frame sizes are 2, 3, 1, 8 and
        // 12 bytes. No row can fail for a partial frame.
        w.data = std::string(960, '\x40');
        host.write("f.wav", snd::wavBytes(w));
        // The refusal must not depend on whether the sound is preloaded (1) or streamed (0). Each
        // TestSound ends with its iteration, so it is unloaded before the next case writes f.wav
        // anew.
        for (int loadData : {1, 0}) {
            snd::TestSound s("f.wav", loadData);
            EXPECT_EQ(s.load(), c.message);
            EXPECT_FALSE(soundAvailable(&s.s));
        }
    }
}

// WAVE_FORMAT_EXTENSIBLE plays as PCM when its sub-format is PCM; any other sub-format is
// refused with the format line.
TEST(LoadSound, ExtensibleFormatPlaysItsPcmSubFormat) {
    support::HostDir host;
    // 3000 different values from -1500 to 1499, which make 1500 stereo frames; a lost, doubled or
    // shifted piece would break the comparison.
    const Samples values = snd::ramp(3000, -1500);
    // 65534 is the tag 0xFFFE in decimal: the line names the tag of the file, not the sub-format's
    // code.
    const char *refused = "Error: File \"f.wav\" cannot be played: format 65534 with 2 channels, "
                          "16 bits and 48000 Hz; only 16-bit PCM with one or two channels plays.\n";
    const struct {
        const char *name;
        // Holds zero bytes, so it must be a std::string built with a length. The "other GUID" row
        // differs from the PCM one in the last byte alone, 0x72 for 0x71, which shows that the
        // code 1 is not enough.
        std::string extension;
        const char *message; // empty: plays
    } cases[] = {
        {"pcm", snd::formatExtension(1), ""},
        {"float", snd::formatExtension(3), refused},
        {"pcm code, other GUID",
         snd::formatExtension(1, "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x72"),
         refused},
        {"no extension", "", refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WavFile w;
        w.tag = 0xFFFE;
        // 40 is the 16 basic bytes, 2 for cbSize and the 22 of formatExtension (2 + 4 + 2 + 14),
        // so wavBytes adds no padding. Without an extension the chunk ends after a cbSize of 0.
        w.fmtSize = c.extension.empty() ? 18 : 40;
        w.cbSize = (uint16_t)c.extension.size();
        w.extension = c.extension;
        w.data = snd::sampleBytes(values);
        host.write("f.wav", snd::wavBytes(w));
        for (int loadData : {1, 0}) {
            snd::TestSound s("f.wav", loadData);
            // On success the expected output is the empty string: a sound that plays loads without
            // a word.
            EXPECT_EQ(s.load(), c.message);
            if (*c.message)
                EXPECT_FALSE(soundAvailable(&s.s));
            else
                EXPECT_EQ(snd::readAll(&s.s, 1000), values);
        }
    }
}

// A 16-bit PCM file at a rate the resampler does not take is refused for its rate; a file
// whose format is wrong as well is refused for its format.
TEST(LoadSound, RefusesRatesOutsideThoseThatPlay) {
    // Both ends of the range are inclusive: 1000 and 384000 play, while 999 and 384001 are
    // refused.
    support::HostDir host;
    const struct {
        int tag, rate;
        const char *message; // empty: plays
    } cases[] = {
        {1, 500,
         "Error: File \"f.wav\" cannot be played: its sample rate of 500 Hz is outside the 1000 "
         "to 384000 Hz that play.\n"},
        {1, 999,
         "Error: File \"f.wav\" cannot be played: its sample rate of 999 Hz is outside the 1000 "
         "to 384000 Hz that play.\n"},
        {1, 1000, ""},
        {1, 384000, ""},
        {1, 384001,
         "Error: File \"f.wav\" cannot be played: its sample rate of 384001 Hz is outside the "
         "1000 to 384000 Hz that play.\n"},
        {3, 500,
         "Error: File \"f.wav\" cannot be played: format 3 with 2 channels, 16 bits and 500 Hz; "
         "only 16-bit PCM with one or two channels plays.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        WavFile w;
        w.tag = c.tag;
        w.rate = c.rate;
        // 2000 equal samples are 1000 stereo frames. The test asks whether the sound loads, not
        // how it is resampled.
        w.data = snd::sampleBytes(Samples(2000, 100));
        host.write("f.wav", snd::wavBytes(w));
        for (int loadData : {1, 0}) {
            snd::TestSound s("f.wav", loadData);
            EXPECT_EQ(s.load(), c.message);
            // soundAvailable is compared with 0 first, so that any nonzero result counts as
            // available.
            EXPECT_EQ(soundAvailable(&s.s) != 0, !*c.message);
        }
    }
}

// Interleaved samples of a sine, SECONDS long at RATE. The second channel gets half the amplitude,
// so a mix-up or a copy of the left channel can be told from the right one. AMPLITUDE has to stay
// within 32767, as the cast to int16_t does not clamp.
Samples sine(double hz, int rate, double seconds, int channels, double amplitude = 12000) {
    Samples v;
    int n = (int)(rate * seconds);
    for (int i = 0; i < n; i++) {
        int16_t x = (int16_t)std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; c++)
            v.push_back(c == 1 ? (int16_t)(x / 2) : x);
    }
    return v;
}

// Upward zero crossings of channel CH per second of 48 kHz stereo: the pitch heard.
double pitch(const Samples &stereo, int ch) {
    // A crossing needs a sample below zero followed by one at or above it, so a sample of exactly
    // 0 is not counted twice. One second of 1000 Hz starts at 0 with nothing before it and so
    // gives 999 crossings, not 1000.
    int crossings = 0;
    size_t frames = stereo.size() / 2;
    for (size_t i = 1; i < frames; i++)
        crossings += stereo[2 * (i - 1) + ch] < 0 && stereo[2 * i + ch] >= 0;
    return crossings * 48000.0 / (double)frames;
}

// Every shape plays as stereo at 48 kHz and at its own pitch, preloaded or streamed.
TEST(LoadSound, WaveShapesPlayAtTheirPitch) {
    support::HostDir host;
    const struct {
        int rate, channels;
    } shapes[] = {{48000, 2}, {48000, 1}, {44100, 2}, {22050, 1}, {32000, 2}, {96000, 1}};
    // The shapes cover the rate that needs no resampling, lower and higher ones, and both channel
    // counts.
    for (const auto &shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.rate) + " Hz, " + std::to_string(shape.channels));
        WavFile w;
        w.rate = shape.rate;
        w.channels = shape.channels;
        // One second at the file's own rate, so every shape must come out as about 48000 frames.
        w.data = snd::sampleBytes(sine(1000, shape.rate, 1.0, shape.channels));
        host.write("s.wav", snd::wavBytes(w));
        for (int loadData : {1, 0}) {
            snd::TestSound s("s.wav", loadData);
            EXPECT_EQ(s.load(), "");
            Samples out = snd::readAll(&s.s, 4992);
            // 48 frames are one millisecond, the room left for rounding in the resampler.
            EXPECT_NEAR((double)out.size() / 2, 48000, 48) << "one second at 48 kHz";
            // The tolerance of 2 Hz takes in the crossing that pitch can't see at the very start.
            // A file played at the wrong rate would be far off: 44100 Hz taken as 48000 Hz gives
            // about 1088 Hz.
            EXPECT_NEAR(pitch(out, 0), 1000, 2);
            EXPECT_NEAR(pitch(out, 1), 1000, 2);
            // The right channel is the left one halved, or the left one itself for mono.
            size_t mid = out.size() / 4 * 2;
            double ratio = shape.channels == 2 ? 0.5 : 1.0;
            // mid is a multiple of 2, so out[i] is a left sample and out[i + 1] the right one of
            // the same frame. The loop covers 100 frames; the tolerance of 2 covers the rounding
            // of the halved input and of the resampled output.
            for (size_t i = mid; i < mid + 200; i += 2)
                EXPECT_NEAR(out[i + 1], out[i] * ratio, 2.0);
        }
    }
}

// Equality is exact here, unlike in the resampled shapes. The values run from -10000 to 10993 and
// so fit in 16 bits.
TEST(LoadSound, StereoAt48kHzIsTakenAsItIs) {
    support::HostDir host;
    Samples in;
    for (int i = 0; i < 3000; i++)
        in.push_back((int16_t)(i * 7 - 10000));
    host.write("s.wav", snd::stereoWav(in));
    for (int loadData : {1, 0}) {
        snd::TestSound s("s.wav", loadData);
        EXPECT_EQ(s.load(), "");
        // filesize counts the 3000 samples' bytes without the header; startoffset is where they
        // begin in the file.
        EXPECT_EQ(s.s.filesize, 6000);
        EXPECT_EQ(s.s.startoffset, 44);
        EXPECT_EQ(snd::readAll(&s.s, 1000), in);
    }
}

// A data chunk that claims more than the file holds: preloading fails with its line, and the
// sound streams from its first sample.
TEST(LoadSound, CutFileStreamsFromItsStart) {
    // 2000 samples take 4000 bytes, and the header goes on saying so after the cut. 3000 bytes are
    // left, which are the 1500 samples expected below.
    support::HostDir host;
    Samples in(2000, 321);
    std::string bytes = snd::stereoWav(in);
    host.write("cut.wav", bytes.substr(0, bytes.size() - 1000));
    snd::TestSound s("cut.wav", 1);
    EXPECT_EQ(s.load(), "Error: Loading of file \"cut.wav\" failed.\n");
    // The fallback is recorded in the sound itself: loadData was 1 and is now 0.
    EXPECT_EQ(s.s.loadData, 0);
    // An assertion that ends the test, because reading from here on depends on the open handle.
    ASSERT_NE(s.s.fin, nullptr);
    EXPECT_EQ(snd::readAll(&s.s, 4992), Samples(1500, 321));
}

// Unloading forgets what loading found, so the sound loads again as it did the first time.
TEST(LoadSound, UnloadLeavesTheSoundAsBeforeLoading) {
    // Mono at 22050 Hz rather than the mix's own format, so that loading has more to set up and
    // unloading more to clear.
    support::HostDir host;
    WavFile w;
    w.rate = 22050;
    w.channels = 1;
    w.fmtSize = 18;
    w.data = snd::sampleBytes(snd::ramp(3000, -1500));
    host.write("u.wav", snd::wavBytes(w));
    for (int loadData : {1, 0}) {
        SCOPED_TRACE(loadData ? "preloaded" : "streamed");
        snd::TestSound s("u.wav", loadData);
        ASSERT_EQ(s.load(), "");
        // Reads to the end, so a position kept over the unload would make the second reading
        // differ.
        const Samples first = snd::readAll(&s.s);
        unloadSound(&s.s);
        EXPECT_EQ(s.s.fin, nullptr);
        EXPECT_EQ(s.s.fd, nullptr);
        EXPECT_EQ(s.s.data, nullptr);
        EXPECT_EQ(s.s.conv, nullptr);
        EXPECT_EQ(s.s.startoffset, 0);
        EXPECT_EQ(s.s.filesize, 0);
        const wave_format_ex_t none{};
        // Compares the whole struct with a zeroed one, so no field of the old format may be left.
        EXPECT_EQ(std::memcmp(&s.s.format, &none, sizeof none), 0);
        EXPECT_FALSE(soundAvailable(&s.s));
        // Nothing is set again between the two loads, so unloadSound must leave the file name,
        // loadData and the volume as they were.
        ASSERT_EQ(s.load(), "");
        EXPECT_EQ(snd::readAll(&s.s), first);
    }
}

// A header that declares a gigabyte of data in a small file is refused before any memory is
// taken for it: preloading fails with its line, as the short read would, and the sound streams
// what the file holds. (Without that refusal it would pass the preload limit and stream
// without a word.)
TEST(LoadSound, DeclaredGigabyteIsRefusedBeforeItsMemoryIsTaken) {
    support::HostDir host;
    // Just the size field of the data chunk is changed below, 4 bytes after its id; the 4000
    // sample bytes stay whole, which is why all 2000 samples come back.
    std::string bytes = snd::stereoWav(Samples(2000, 321));
    std::string size;
    support::putLE32(size, 1u << 30);
    bytes.replace(bytes.find("data") + 4, 4, size);
    host.write("liar.wav", bytes);
    snd::TestSound s("liar.wav", 1);
    EXPECT_EQ(s.load(), "Error: Loading of file \"liar.wav\" failed.\n");
    EXPECT_EQ(s.s.loadData, 0);
    EXPECT_EQ(s.s.data, nullptr);
    EXPECT_EQ(snd::readAll(&s.s, 4992), Samples(2000, 321));
}

// A data chunk declaring 2^31 bytes or more cannot be preloaded: the loader says so and, as
// for any sound that is not preloaded, streams it from its first sample to the end of the file.
TEST(LoadSound, DataChunkOfTwoGigabytesStreamsToTheEndOfTheFile) {
    // 0x80000000 is the first size that does not fit in a signed 32-bit integer, and 0xFFFFFFFF
    // would read as -1 there. The shapes take a stream that is passed on as it is, one widened
    // from mono and one that is resampled.
    support::HostDir host;
    const struct { int rate, channels; } shapes[] = {{48000, 2}, {48000, 1}, {24000, 2}};
    for (uint32_t declared : {0x80000000u, 0xFFFFFFFFu}) {
        for (const auto &shape : shapes) {
            SCOPED_TRACE(std::to_string(declared) + " bytes at " + std::to_string(shape.rate) +
                         " Hz, " + std::to_string(shape.channels));
            WavFile w;
            w.rate = shape.rate;
            w.channels = shape.channels;
            // 1000 frames whatever the channel count.
            w.data = snd::sampleBytes(Samples(1000 * shape.channels, 300));
            std::string bytes = snd::wavBytes(w);
            std::string size;
            support::putLE32(size, declared);
            bytes.replace(bytes.find("data") + 4, 4, size);
            host.write("big.wav", bytes);
            for (int loadData : {1, 0}) {
                snd::TestSound s("big.wav", loadData);
                // The line comes just when preloading was asked for; a sound meant to stream loads
                // silently.
                EXPECT_EQ(s.load(),
                          loadData ? "Error: Not enough memory to load \"big.wav\".\n" : "");
                EXPECT_EQ(s.s.loadData, 0);
                Samples out = snd::readAll(&s.s, 4992);
                // Frames after conversion to 48 kHz: 1000 for the first two shapes, 1000 * 48000 /
                // 24000 = 2000 for the third.
                const size_t frames = 1000 * 48000 / shape.rate;
                if (shape.rate == 48000) {
                    // Holds for mono too: each of its 1000 samples becomes a left and a right one.
                    EXPECT_EQ(out, Samples(2 * frames, 300));
                } else {
                    EXPECT_NEAR((double)out.size() / 2, frames, 16);
                    // Guards the index below, which would be out of bounds for an empty result.
                    ASSERT_FALSE(out.empty());
                    EXPECT_NEAR(out[out.size() / 2], 300, 2) << "the samples, resampled";
                }
            }
        }
    }
}

// A WAV that would take more than AUDIO_MAX_PRELOAD bytes in the mix is streamed instead of
// preloaded, without a line; a low rate counts as it grows. (One a little under the limit
// preloads, but resampling 32 MiB takes minutes under AddressSanitizer: the preloading of
// short sounds is WaveShapesPlayAtTheirPitch's.)
TEST(LoadSound, PreloadStopsAtItsLimit) {
    support::HostDir host;
    const struct {
        int rate, channels;
        int over; // frames beyond the most that preload
        int loadData;
    } cases[] = {
        {1000, 1, 1, 0},
        {1000, 2, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + ", " +
                     std::to_string(c.over));
        // The most source frames that stay within the limit. Each grows to AUDIO_RATE / rate
        // frames of 4 bytes, stereo in the mix even when the file is mono: with AUDIO_RATE at
        // 48000, a frame at 1000 Hz takes 48 * 4 = 192 bytes. The integer division of the rates is
        // exact just for rates that divide AUDIO_RATE.
        const int most = AUDIO_MAX_PRELOAD / (4 * (AUDIO_RATE / c.rate));
        WavFile w;
        w.rate = c.rate;
        w.channels = c.channels;
        // The count is in samples, so the frames are multiplied by the channels.
        w.data = snd::sampleBytes(Samples((size_t)(most + c.over) * c.channels, 300));
        host.write("long.wav", snd::wavBytes(w));
        snd::TestSound s("long.wav", 1);
        EXPECT_EQ(s.load(), "");
        EXPECT_EQ(s.s.loadData, c.loadData);
        // The sample memory must exist exactly when the sound stayed preloaded.
        EXPECT_EQ(s.s.data != nullptr, c.loadData == 1);
        if (!c.loadData) {
            // One node serves all three reads, and each must fill its block: a file this long
            // can't run out so early.
            play_t node{&s.s, 0, nullptr};
            std::vector<unsigned char> block(AUDIO_BLOCK_SIZE);
            for (int i = 0; i < 3; i++)
                ASSERT_EQ(readData(&node, block.data(), AUDIO_BLOCK_SIZE), AUDIO_BLOCK_SIZE);
            // block holds the third piece by now; index 100 is the left sample of its frame 50.
            EXPECT_EQ(((const int16_t *)block.data())[100], 300) << "the stream plays";
        }
    }
}

} // namespace
