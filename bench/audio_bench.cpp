// The cost of sound: decoding the whole music through mp3_read beside a bare libmad loop over
// the same bytes (decode and synthesis only), one mixed block with the music streaming
// (decoding and resampling) and four effects playing, and the longest block of a player's own
// music with cover art in front of it beside the same music bare.
#include "audio/audio.h"
#include "audio/mp3loader.h"
#include "host/testing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char *const musicName = "sound/drift2005.mp3";

std::vector<unsigned char> fileBytes(const char *name) {
    std::vector<unsigned char> bytes;
    rom_stream_t *fd = rom_open(name, "rb");
    if (!fd)
        return bytes;
    unsigned char buf[8192];
    for (int r; (r = rom_read(fd, buf, sizeof buf)) > 0;)
        bytes.insert(bytes.end(), buf, buf + r);
    rom_close(fd);
    return bytes;
}

// Reports the MP3 frames of one run and the time per frame (seconds, with an SI prefix).
void countFrames(benchmark::State &state, long frames) {
    state.counters["mp3_frames"] = (double)frames;
    state.counters["per_frame"] =
        benchmark::Counter((double)frames, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void BM_Mp3ReadWholeMusic(benchmark::State &state) {
    HOST_StartHeadlessForTest(0);
    std::vector<unsigned char> out(AUDIO_BLOCK_SIZE);
    long frames = 0;
    for (auto _ : state) {
        mp3_stream_t *fd = mp3_open(musicName);
        if (!fd) {
            state.SkipWithError("no music");
            return;
        }
        long bytes = 0;
        for (int r; (r = mp3_read(fd, out.data(), AUDIO_BLOCK_SIZE)) > 0;)
            bytes += r;
        mp3_close(fd);
        frames = bytes / 4608;
    }
    countFrames(state, frames);
}
BENCHMARK(BM_Mp3ReadWholeMusic)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// libmad alone: the whole file in one buffer with its guard bytes, every frame decoded and
// synthesised, nothing converted.
void BM_LibmadBareWholeMusic(benchmark::State &state) {
    HOST_StartHeadlessForTest(0);
    std::vector<unsigned char> bytes = fileBytes(musicName);
    if (bytes.empty()) {
        state.SkipWithError("no music");
        return;
    }
    bytes.resize(bytes.size() + MAD_BUFFER_GUARD, 0);
    long frames = 0;
    for (auto _ : state) {
        mad_stream stream;
        mad_frame frame;
        mad_synth synth;
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
        mad_stream_buffer(&stream, bytes.data(), bytes.size());
        frames = 0;
        for (;;) {
            if (mad_frame_decode(&frame, &stream) != 0) {
                if (MAD_RECOVERABLE(stream.error))
                    continue;
                break;
            }
            mad_synth_frame(&synth, &frame);
            benchmark::DoNotOptimize(synth.pcm.samples[0][0]);
            frames++;
        }
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
    }
    countFrames(state, frames);
}
BENCHMARK(BM_LibmadBareWholeMusic)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One block as playAudio mixes it: the music streamed (MP3 decoding and resampling to
// 48 kHz) and four effects, restarted whenever one ends.
void BM_MixBlockMusicAndFourEffects(benchmark::State &state) {
    HOST_StartHeadlessForTest(0);
    static bool loaded = false;
    static play_t musicNode;
    if (!loaded) {
        loadSound(&background_music2);
        for (sound_t **e = effects; *e; e++)
            loadSound(*e);
        musicNode = play_t{&background_music2, 0, nullptr};
        loaded = true;
    }
    if (!soundAvailable(&background_music2)) {
        state.SkipWithError("no music");
        return;
    }
    played_list = &musicNode;
    sound_t *four[] = {&applause_effect, &explosion_effect, &blockdestroy_effect, &zip_effect};
    std::vector<unsigned char> block(AUDIO_BLOCK_SIZE);
    for (auto _ : state) {
        state.PauseTiming();
        int playing = 0;
        for (play_t *p = played_effects; p; p = p->next)
            playing++;
        for (int i = playing; i < 4; i++)
            playEffect(four[i]);
        state.ResumeTiming();
        getNextAudioData(block.data(), AUDIO_BLOCK_SIZE);
        benchmark::DoNotOptimize(block.data());
    }
}
BENCHMARK(BM_MixBlockMusicAndFourEffects)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A player's own music: the built-in piece as "sound/music.mp3" in a host folder of its own,
// bare or behind an ID3v2 tag holding a megabyte of cover art (noise with the frame sync byte
// every 97 bytes, as a JPEG is full of them). The game opens it on the main thread and reads it
// there block by block, while its loader thread reads the file ahead.
void BM_PlayersMusicLongestBlock(benchmark::State &state) {
    const bool tagged = state.range(0) != 0;
    HOST_StartHeadlessForTest(0);
    std::vector<unsigned char> music = fileBytes(musicName);
    char dirName[] = "/tmp/quenora-bench-XXXXXX";
    if (music.empty() || !mkdtemp(dirName)) {
        state.SkipWithError("no music or no folder");
        return;
    }
    const std::string dir = dirName, soundDir = dir + "/sound", file = soundDir + "/music.mp3";
    std::string bytes;
    if (tagged) {
        const size_t art = 1 << 20;
        bytes = std::string("ID3\x03\x00\x00", 6);
        for (int shift : {21, 14, 7, 0})
            bytes += (char)((art >> shift) & 0x7F);
        std::mt19937 noise(7);
        for (size_t i = 0; i < art; i++)
            bytes += (char)(i % 97 == 0 ? 0xFF : noise() & 0xFE);
    }
    bytes.append(music.begin(), music.end());
    std::string mkdir = "mkdir -p " + soundDir;
    FILE *f = std::system(mkdir.c_str()) == 0 ? std::fopen(file.c_str(), "wb") : nullptr;
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        state.SkipWithError("cannot write the music");
        if (f)
            std::fclose(f);
        return;
    }
    std::fclose(f);
    HOST_SetHostDir(dir);
    std::vector<unsigned char> block(AUDIO_BLOCK_SIZE);
    double longest = 0, total = 0;
    long blocks = 0;
    using Clock = std::chrono::steady_clock;
    // A run: the piece opened, then 80 blocks (the title and two seconds of play).
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        loadSound(&background_music1);
        play_t node{&background_music1, 0, nullptr};
        played_list = &node;
        played_current = nullptr;
        for (int i = 0; i < 80; i++) {
            getNextAudioData(block.data(), AUDIO_BLOCK_SIZE);
            benchmark::DoNotOptimize(block.data());
            Clock::time_point end = Clock::now();
            double ms = std::chrono::duration<double, std::milli>(end - start).count();
            longest = ms > longest ? ms : longest;
            total += ms;
            blocks++;
            start = end;
        }
        state.PauseTiming();
        unloadSound(&background_music1);
        played_list = nullptr;
        played_current = nullptr;
        state.ResumeTiming();
    }
    state.counters["longest_block_ms"] = longest;
    state.counters["mean_block_ms"] = total / (double)blocks;
    std::system(("rm -rf " + dir).c_str());
    HOST_SetHostDir(".");
}
BENCHMARK(BM_PlayersMusicLongestBlock)
    ->ArgName("tagged")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
