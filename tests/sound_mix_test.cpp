// The mixer: music and effects into one block, the playlist, the music switch, and the hand-
// over of blocks with the DMA when frames come late.
#include "sound_support.h"

#include "host/testing.h"
#include "kit/ogc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using snd::ramp;
using snd::Samples;
using snd::WavFile;

const int kBlockValues = AUDIO_BLOCK_SIZE / 2;

// Sounds made of WAV files in a host folder; the mixer's lists are this test's own.
class Mixer : public testing::Test {
  protected:
    void SetUp() override {
        savedList = played_list;
        savedCurrent = played_current;
        savedEffects = played_effects;
        savedOn = soundOn;
        played_list = played_current = played_effects = nullptr;
        soundOn = -1;
    }
    void TearDown() override {
        while (played_effects) {
            play_t *next = played_effects->next;
            std::free(played_effects);
            played_effects = next;
        }
        setMixVolumes(100, 100);
        played_list = savedList;
        played_current = savedCurrent;
        played_effects = savedEffects;
        soundOn = savedOn;
    }

    // Writes a 48 kHz stereo WAV of these sample values; returns its name.
    std::string wav(const std::string &name, const Samples &values) {
        host.write(name, snd::stereoWav(values));
        return name;
    }

    // A block as getNextAudioData mixes it.
    Samples mix() {
        std::vector<unsigned char> block(AUDIO_BLOCK_SIZE, 0xEE);
        getNextAudioData(block.data(), AUDIO_BLOCK_SIZE);
        const int16_t *v = (const int16_t *)block.data();
        return Samples(v, v + kBlockValues);
    }

    support::HostDir host;
    play_t *savedList, *savedCurrent, *savedEffects;
    int savedOn;
};

TEST_F(Mixer, NothingPlayingGivesSilence) {
    EXPECT_EQ(mix(), Samples(kBlockValues, 0));
}

// Two instances of the same sound started together sound exactly doubled; beyond the 16-bit
// range the sum stays at its end instead of wrapping around.
TEST_F(Mixer, EffectTwiceInABlockIsDoubledAndSaturates) {
    const struct {
        int16_t value;
        int volume;
        int16_t expect;
    } cases[] = {
        {1000, 1, 2000}, {-7, 3, -4}, {20000, 1, 32767}, {-20000, 1, -32768}, {30000, 2, 30000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        snd::TestSound s(wav("e.wav", Samples(4000, c.value)), 1, c.volume);
        ASSERT_EQ(s.load(), "");
        playEffect(&s.s);
        playEffect(&s.s);
        EXPECT_EQ(mix(), Samples(kBlockValues, c.expect));
        ASSERT_NE(played_effects, nullptr);
        EXPECT_EQ(played_effects->position, AUDIO_BLOCK_SIZE);
        EXPECT_EQ(played_effects->next->position, AUDIO_BLOCK_SIZE);
        // The rest: 8000 - 4992 bytes, then both end.
        Samples rest = mix();
        EXPECT_EQ(rest[(8000 - AUDIO_BLOCK_SIZE) / 2 - 1], c.expect);
        EXPECT_EQ(rest[(8000 - AUDIO_BLOCK_SIZE) / 2], 0);
        mix();
        EXPECT_EQ(played_effects, nullptr) << "ended instances are freed";
    }
}

// Music and effect at half volume each cannot leave the range; loud ones clip, not wrap.
TEST_F(Mixer, MusicAndEffectsAdd) {
    snd::TestSound music(wav("m.wav", Samples(20000, 32767)), 0, 2);
    snd::TestSound effect(wav("e.wav", Samples(20000, 32767)), 1, 2);
    snd::TestSound loud(wav("l.wav", Samples(20000, -32768)), 1, 1);
    ASSERT_EQ(music.load() + effect.load() + loud.load(), "");
    play_t node{&music.s, 0, nullptr};
    played_list = &node;
    playEffect(&effect.s);
    EXPECT_EQ(mix(), Samples(kBlockValues, 32766));
    playEffect(&loud.s);
    playEffect(&loud.s);
    EXPECT_EQ(mix(), Samples(kBlockValues, -32768));
}

// The player's volumes scale the music and the effects apart, each after its divisor; at 100
// each the mix is the game's own.
TEST_F(Mixer, PlayersVolumesScaleMusicAndEffectsApart) {
    snd::TestSound music(wav("m.wav", Samples(20000, 10001)), 0, 2); // 5000 in the mix
    snd::TestSound effect(wav("e.wav", Samples(20000, 8001)), 1, 2); // 4000
    ASSERT_EQ(music.load() + effect.load(), "");
    play_t node{&music.s, 0, nullptr};
    played_list = &node;
    const struct {
        int music, effects, mixed;
    } cases[] = {{100, 100, 9000}, {50, 100, 6500}, {100, 25, 6000}, {0, 100, 4000},
                 {100, 0, 5000},   {0, 0, 0},       {150, -5, 5000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.music) + " " + std::to_string(c.effects));
        setMixVolumes(c.music, c.effects);
        stopEffects();
        playEffect(&effect.s);
        EXPECT_EQ(mix(), Samples(kBlockValues, (int16_t)c.mixed));
    }
}

TEST_F(Mixer, MusicOffKeepsEffectsAndResumesAtTheSameByte) {
    snd::TestSound music(wav("m.wav", ramp(20000)), 0, 1);
    snd::TestSound effect(wav("e.wav", Samples(20000, 5)), 1, 1);
    ASSERT_EQ(music.load() + effect.load(), "");
    play_t node{&music.s, 0, nullptr};
    played_list = &node;
    EXPECT_EQ(mix(), ramp(kBlockValues));
    stopAudio();
    playEffect(&effect.s);
    EXPECT_EQ(mix(), Samples(kBlockValues, 5));
    EXPECT_EQ(node.position, AUDIO_BLOCK_SIZE) << "the music is not read while it is off";
    startAudio();
    EXPECT_EQ(mix(), ramp(kBlockValues, kBlockValues + 5));
}

// One piece: its last block is short, the block after carries no music, and the one after
// that starts it again. Effects go on over the whole block all along.
TEST_F(Mixer, OnePieceLoops) {
    const int values = kBlockValues + 1000;
    for (int loadData : {0, 1}) {
        SCOPED_TRACE(loadData ? "preloaded" : "streamed");
        snd::TestSound music(wav("m.wav", ramp(values, 100)), loadData, 1);
        snd::TestSound effect(wav("e.wav", Samples(4 * kBlockValues, 1)), 1, 1);
        ASSERT_EQ(music.load() + effect.load(), "");
        play_t node{&music.s, 0, nullptr};
        played_list = &node;
        played_current = nullptr;
        playEffect(&effect.s);
        Samples expect = ramp(kBlockValues, 101);
        EXPECT_EQ(mix(), expect);
        Samples last = mix();
        expect = ramp(1000, 100 + kBlockValues + 1);
        expect.resize(kBlockValues, 1);
        EXPECT_EQ(last, expect);
        EXPECT_EQ(mix(), Samples(kBlockValues, 1)) << "a block without music";
        EXPECT_EQ(node.position, 0);
        EXPECT_EQ(mix(), ramp(kBlockValues, 101)) << "from the start again";
        while (played_effects)
            mix();
    }
}

TEST_F(Mixer, TwoPiecesInTurn) {
    snd::TestSound one(wav("one.wav", Samples(100, 11)), 0, 1);
    snd::TestSound two(wav("two.wav", Samples(100, 22)), 0, 1);
    ASSERT_EQ(one.load() + two.load(), "");
    play_t second{&two.s, 0, nullptr};
    play_t first{&one.s, 0, &second};
    played_list = &first;
    Samples a = Samples(100, 11), b = Samples(100, 22);
    a.resize(kBlockValues, 0);
    b.resize(kBlockValues, 0);
    for (int round = 0; round < 2; round++) {
        EXPECT_EQ(mix(), a);
        EXPECT_EQ(mix(), Samples(kBlockValues, 0));
        EXPECT_EQ(mix(), b);
        EXPECT_EQ(mix(), Samples(kBlockValues, 0));
    }
}

TEST_F(Mixer, EffectWithoutSourceIsDroppedSilently) {
    snd::TestSound missing("sound/none.wav", 1, 1);
    missing.load();
    playEffect(&missing.s);
    testing::internal::CaptureStdout();
    EXPECT_EQ(mix(), Samples(kBlockValues, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(played_effects, nullptr);
}

// A preloaded effect ends after exactly its bytes; an odd count leaves its last byte out.
TEST_F(Mixer, PreloadedEffectEndsOnItsLastByte) {
    WavFile w;
    w.data = snd::sampleBytes(Samples(50, 9)) + "\x7f";
    host.write("odd.wav", snd::wavBytes(w));
    snd::TestSound s("odd.wav", 1, 1);
    ASSERT_EQ(s.load(), "");
    EXPECT_EQ(s.s.filesize, 101);
    playEffect(&s.s);
    Samples expect(50, 9);
    expect.resize(kBlockValues, 0);
    EXPECT_EQ(mix(), expect);
    EXPECT_EQ(played_effects->position, 101);
    mix();
    EXPECT_EQ(played_effects, nullptr);
}

// The built-in explosion decodes to the end of its file, beyond the size estimate.
TEST_F(Mixer, ExplosionPlaysToItsEnd) {
    snd::TestSound s("sound/explosion.mp3", 1, EXPLOSION_VOLUME);
    ASSERT_EQ(s.load(), "");
    int bytes = (int)support::builtinBytes("sound/explosion.mp3").size();
    ASSERT_GT(bytes, 0);
    EXPECT_EQ(s.s.filesize, bytes / 192 * 1152 * 4) << "every frame, the last one too";
    EXPECT_EQ(s.s.fd, nullptr);
}

// ---------------------------------------------------------------- blocks and the DMA

// The DMA and its interrupt through the kit, on the frame clock: the music is a ramp, so a
// block played again and a piece skipped show in what the DMA played.
class Handover : public Mixer {
  protected:
    void SetUp() override {
        Mixer::SetUp();
        music = std::make_unique<snd::TestSound>(wav("m.wav", ramp(30000)), 1, 1);
        ASSERT_EQ(music->load(), "");
        node = play_t{&music->s, 0, nullptr};
        played_list = &node;
        snd::startDma();
    }
    void TearDown() override {
        snd::stopDma();
        music.reset();
        Mixer::TearDown();
    }
    // The ramp's values in the played frames' left channel, block by block.
    std::vector<int> blockStarts(const Samples &played) {
        std::vector<int> starts;
        for (size_t i = 0; i < played.size(); i += kBlockValues)
            starts.push_back(played[i]);
        return starts;
    }
    std::unique_ptr<snd::TestSound> music;
    play_t node{};
};

TEST_F(Handover, FramesOnTimeFillEveryBlockOnce) {
    Samples played;
    for (int frame = 0; frame < 20; frame++) {
        playAudio();
        HOST_PlayAudio(800, &played);
    }
    played.resize(10 * kBlockValues);
    EXPECT_EQ(played, ramp(10 * kBlockValues));
}

TEST_F(Handover, StalledFramesReplayOldBlocksAndLoseNothing) {
    Samples played;
    for (int frame = 0; frame < 4; frame++) {
        playAudio();
        HOST_PlayAudio(800, &played);
    }
    // 3200 frames played: the first two pieces whole, the third (in block 0) playing. Then
    // no frame for four blocks' time: the two blocks play again as they are.
    HOST_PlayAudio(4 * 1248, &played);
    for (int frame = 0; frame < 12; frame++) {
        playAudio();
        HOST_PlayAudio(800, &played);
    }
    std::vector<int> starts = blockStarts(played);
    const int b = kBlockValues;
    std::vector<int> expect = {0, b, 2 * b, b, 2 * b, b, 2 * b, 3 * b, 4 * b, 5 * b};
    starts.resize(expect.size());
    EXPECT_EQ(starts, expect) << "the old blocks again, then on where the music left off";
}

// The interrupt comes just as the mixer starts to fill the free block: it must not hand that
// block (still holding old samples) to the DMA, but play the one it has again.
TEST_F(Handover, InterruptAsAFillStartsPlaysTheOldBlockAgain) {
    std::memset(audioBuffer[1], 0x55, AUDIO_BLOCK_SIZE); // the free block, not yet filled
    fillStartHook = [] {
        fillStartHook = nullptr;
        audioDataTransferCallback();
    };
    playAudio();
    fillStartHook = nullptr;
    Samples played;
    for (int frame = 0; frame < 8; frame++) {
        playAudio();
        HOST_PlayAudio(800, &played);
    }
    const int b = kBlockValues;
    std::vector<int> starts = blockStarts(played);
    starts.resize(5);
    EXPECT_EQ(starts, (std::vector<int>{0, b, 2 * b, 3 * b, 4 * b}))
        << "the first piece again, from its start, then on without a gap";
    EXPECT_EQ(std::count(played.begin(), played.end(), 0x5555), 0)
        << "the block being filled was played";
}

// A piece streamed through the resampler starts again from its first sample each time it
// comes round, whether it was played to its end or stopped part way.
TEST_F(Mixer, ResampledPieceStartsAgainFromItsStart) {
    WavFile w;
    w.rate = 22050;
    w.channels = 1;
    Samples values;
    for (int i = 0; i < 8000; i++)
        values.push_back((int16_t)(i * 3 % 20000 - 10000));
    w.data = snd::sampleBytes(values);
    host.write("r.wav", snd::wavBytes(w));
    snd::TestSound music("r.wav", 0, 1);
    ASSERT_EQ(music.load(), "");
    ASSERT_NE(music.s.conv, nullptr);
    const Samples first = snd::readAll(&music.s, 1000);
    ASSERT_NEAR((double)first.size() / 2, 8000 * 48000 / 22050, 16);
    play_t node{&music.s, 0, nullptr};
    resetData(&node);
    EXPECT_EQ(snd::readAll(&music.s, 1000), first) << "after its end";
    resetData(&node);
    std::vector<unsigned char> part(4 * 1000);
    ASSERT_EQ(readData(&node, part.data(), (int)part.size()), (int)part.size());
    resetData(&node);
    EXPECT_EQ(snd::readAll(&music.s, 1000), first) << "after a part";
}

// A streamed WAV plays its data chunk and stops there: a chunk after it is not sound.
TEST_F(Mixer, StreamedPieceEndsWithItsDataChunk) {
    std::string after = "LIST";
    support::putLE32(after, 12);
    after += "INFOISFT\x04\0\0\0";
    const struct { int rate, channels; } shapes[] = {{48000, 2}, {48000, 1}, {24000, 2}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.rate) + " Hz, " + std::to_string(shape.channels));
        WavFile w;
        w.rate = shape.rate;
        w.channels = shape.channels;
        w.data = snd::sampleBytes(Samples(1000 * shape.channels, 300));
        host.write("m.wav", snd::wavBytes(w) + after);
        snd::TestSound music("m.wav", 0, 1);
        ASSERT_EQ(music.load(), "");
        play_t node{&music.s, 0, nullptr};
        played_list = &node;
        played_current = nullptr;
        Samples out;
        for (int i = 0; i < 8; i++) {
            Samples block = mix();
            out.insert(out.end(), block.begin(), block.end());
            if (node.position == 0)
                break; // the piece has ended and starts again
        }
        const size_t frames = 1000 * 48000 / shape.rate;
        if (shape.rate == 48000) {
            Samples expect(2 * frames, 300);
            expect.resize(out.size(), 0);
            EXPECT_EQ(out, expect);
        } else {
            EXPECT_EQ(std::count_if(out.begin(), out.end(), [](int16_t v) { return v > 400; }), 0)
                << "no sample made of the chunk after";
            EXPECT_NEAR(std::count_if(out.begin(), out.end(), [](int16_t v) { return v > 200; }),
                        2 * frames, 64);
        }
    }
}

// The DMA plays whole sample frames: a length handed to AUDIO_InitDMA that is not a multiple
// of 4 loses its part frame, and one under 4 hands over nothing (silence), instead of leaving
// the player stepping for ever over a part frame it never uses up.
TEST(KitAudio, HandsOverWholeSampleFrames) {
    const int16_t block[] = {11, 12, 21, 22, 31, 32};
    const struct {
        u32 length;
        Samples played; // four sample frames, the block over and over again
    } cases[] = {
        {12, {11, 12, 21, 22, 31, 32, 11, 12}},
        {9, {11, 12, 21, 22, 11, 12, 21, 22}},
        {6, {11, 12, 11, 12, 11, 12, 11, 12}},
        {4, {11, 12, 11, 12, 11, 12, 11, 12}},
        {2, Samples(8, 0)},
        {0, Samples(8, 0)},
    };
    AUDIO_RegisterDMACallback(nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        AUDIO_InitDMA((uintptr_t)block, c.length);
        AUDIO_StartDMA();
        Samples played;
        HOST_PlayAudio(4, &played);
        AUDIO_StopDMA();
        EXPECT_EQ(played, c.played);
    }
}

} // namespace
