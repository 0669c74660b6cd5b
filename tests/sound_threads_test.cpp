// The threads of the sound: the MP3 loader thread beside its reader.
#include "sound_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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
    snd::HostFolder host;
    host.write("streamed.mp3", snd::builtinBytes(sonar.name));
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
    snd::HostFolder host;
    host.write("a.mp3", repeated(sonar, 10));
    host.write("b.mp3", snd::builtinBytes(explosion.name));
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
    snd::HostFolder host;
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

} // namespace
