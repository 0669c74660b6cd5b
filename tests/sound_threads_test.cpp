// The threads of the sound: the MP3 loader thread beside its reader, and the audio
// interrupt on a device thread beside the mixer. Also built and run under ThreadSanitizer.
#include "sound_support.h"

#include "host/testing.h"
#include "kit/ogc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using snd::explosion;
using snd::framesOf;
using snd::repeated;
using snd::Samples;
using snd::sonar;

// ---------------------------------------------------------------- the loader thread

// A file in the host folder is read ahead by the loader thread; what it decodes to is the
// same as from memory, up to the last frame, whose bytes the loader has read long before the
// decoder needs them.
TEST(Mp3Loader, StreamedFileDecodesLikeTheBuiltInOne) {
    support::HostDir host;
    host.write("streamed.mp3", support::builtinBytes(sonar.name));
    Samples fromMemory = snd::decodeAll(sonar.name);
    HOST_RecordCalls(true);
    HOST_ClearRecordedCalls();
    Samples streamed = snd::decodeAll("streamed.mp3");
    HOST_RecordCalls(false);
    EXPECT_EQ(std::count(HOST_RecordedCalls().begin(), HOST_RecordedCalls().end(),
                         std::string("LWP_CreateThread")),
              1);
    EXPECT_EQ(streamed, fromMemory);
}

// Two streams of host files at once: the second does not start a loader of its own while
// the first one's runs (it cannot end before its reader has drained it: the file is longer
// than the loader's buffer), and both decode whole.
TEST(Mp3Loader, OneLoaderAtATime) {
    support::HostDir host;
    host.write("a.mp3", repeated(sonar, 10));
    host.write("b.mp3", support::builtinBytes(explosion.name));
    HOST_RecordCalls(true);
    HOST_ClearRecordedCalls();
    mp3_stream_t *a = mp3_open("a.mp3");
    mp3_stream_t *b = mp3_open("b.mp3");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(std::count(HOST_RecordedCalls().begin(), HOST_RecordedCalls().end(),
                         std::string("LWP_CreateThread")),
              1);
    std::vector<unsigned char> buf(4992);
    long totalA = 0, totalB = 0;
    for (int ra = 1, rb = 1; ra > 0 || rb > 0;) {
        if (ra > 0 && (ra = mp3_read(a, buf.data(), 4992)) > 0)
            totalA += ra;
        if (rb > 0 && (rb = mp3_read(b, buf.data(), 4992)) > 0)
            totalB += rb;
    }
    mp3_close(a);
    mp3_close(b);
    EXPECT_EQ(totalA, 10L * framesOf(sonar) * 4608);
    EXPECT_EQ(totalB, (long)framesOf(explosion) * 4608);
    // With both gone a new stream gets a loader again.
    mp3_stream_t *c = mp3_open("a.mp3");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::count(HOST_RecordedCalls().begin(), HOST_RecordedCalls().end(),
                         std::string("LWP_CreateThread")),
              2);
    mp3_close(c);
    HOST_RecordCalls(false);
}

// Closing a stream whose loader is still reading waits for the loader to let go.
TEST(Mp3Loader, CloseWhileTheLoaderReads) {
    support::HostDir host;
    host.write("long.mp3", repeated(sonar, 40));
    for (int round = 0; round < 3; round++) {
        mp3_stream_t *fd = mp3_open("long.mp3");
        ASSERT_NE(fd, nullptr);
        std::vector<unsigned char> buf(4992);
        if (round > 0) {
            EXPECT_EQ(mp3_read(fd, buf.data(), 4992), 4992);
        }
        mp3_close(fd);
    }
}

// ---------------------------------------------------------------- the audio interrupt

// A device thread pulls sound in pieces of 1024 sample frames, as SDL's does, and so runs
// the interrupt, while the main thread mixes whenever it comes round. Whatever the timing, a
// block plays either new or as one of the two blocks was: the music (a ramp) never skips a
// piece.
TEST(AudioInterrupt, DeviceThreadBesideTheMixer) {
    support::HostDir host;
    const Samples ramp = snd::ramp(32000);
    host.write("m.wav", snd::stereoWav(ramp));
    snd::TestSound music("m.wav", 1, 1);
    ASSERT_EQ(music.load(), "");
    play_t node{&music.s, 0, nullptr};
    play_t *savedList = played_list, *savedCurrent = played_current;
    played_list = &node;
    played_current = nullptr;
    snd::startDma();
    // Both blocks filled before the device starts, as the game's first frame does: the test is
    // about the two threads once they run side by side, not about a start-up the mixer missed.
    playAudio();

    const int blocks = 11; // the ramp holds 12 whole blocks
    Samples played;
    std::atomic<bool> done{false};
    std::atomic<int> mixes{0};
    std::thread device([&] {
        while ((int)played.size() < blocks * AUDIO_BLOCK_SIZE / 2) {
            // For the first blocks the device waits for a mix between its pulls, so that even
            // a loaded machine sees the mixer keep up; then the two run free.
            if ((int)played.size() < 5 * AUDIO_BLOCK_SIZE / 2)
                for (int seen = mixes; mixes == seen;)
                    std::this_thread::yield();
            HOST_PlayAudio(1024, &played);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        done = true;
    });
    while (!done) {
        playAudio();
        mixes++;
        std::this_thread::sleep_for(std::chrono::microseconds(150));
    }
    device.join();
    snd::stopDma();
    played_list = savedList;
    played_current = savedCurrent;

    const int b = AUDIO_BLOCK_SIZE / 2;
    int next = 0; // the piece a new block must hold
    for (int k = 0; k < blocks; k++) {
        Samples block(played.begin() + k * b, played.begin() + (k + 1) * b);
        int start = block[0];
        ASSERT_EQ(block, Samples(ramp.begin() + start, ramp.begin() + start + b))
            << "block " << k << " is not one piece of the music";
        // A late mixer leaves the DMA alternating its two blocks as they are: a block again
        // holds one of the last two pieces, and the next new one follows on without a gap.
        if (start == next)
            next += b;
        else
            EXPECT_TRUE(start == next - b || start == next - 2 * b)
                << "block " << k << " holds " << start << ", neither new (" << next
                << ") nor one of the two blocks played again";
    }
    EXPECT_GE(next, 4 * b) << "the mixer kept up at least a few times";
}

} // namespace
