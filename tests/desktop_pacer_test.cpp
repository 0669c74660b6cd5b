// The window's frame pacing, on the clock that never waits: the times it sleeps until are the
// frames' own, whatever the work between them, and the mixer's work comes every few
// milliseconds of each frame's wait.
#include "desktop/clock.h"
#include "desktop/pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The clock's readings each time the work was done.
std::vector<uint64_t> workedAt;
Clock *working = nullptr;
void work() {
    workedAt.push_back(working->now());
}

const uint64_t ms = 1000000;

// Frames come on the period from the start, the work of each frame's wait every kWorkEveryMs
// of it, and a frame that came late by a period or more starts the count afresh from its end.
TEST(FramePacer, EachFrameEndsOnItsTimeWithTheWorkSpreadOverItsWait) {
    std::unique_ptr<Clock> clock = makeTestClock();
    working = clock.get();
    FramePacer pacer(*clock);
    pacer.start(50); // 20 ms a frame
    const uint64_t start = clock->now();
    for (int frame = 1; frame <= 3; frame++) {
        workedAt.clear();
        clock->sleep(3 * ms); // the frame's own work
        pacer.wait(work);
        EXPECT_EQ(clock->now(), start + frame * 20 * ms) << frame;
        // From 3 ms into the frame, every 4 ms until the last slice: 3, 7, 11, 15 and 19.
        const uint64_t at = start + (frame - 1) * 20 * ms;
        EXPECT_EQ(workedAt, (std::vector<uint64_t>{at + 3 * ms, at + 7 * ms, at + 11 * ms,
                                                   at + 15 * ms, at + 19 * ms}))
            << frame;
    }
    // A frame that took 45 ms: no wait, and the next frame's time is a period after its end.
    workedAt.clear();
    clock->sleep(45 * ms);
    const uint64_t late = clock->now();
    pacer.wait(work);
    EXPECT_EQ(clock->now(), late);
    EXPECT_TRUE(workedAt.empty());
    pacer.wait();
    EXPECT_EQ(clock->now(), late + 20 * ms);
    // After the game stood still, the count starts afresh from then.
    clock->sleep(500 * ms);
    pacer.restart();
    const uint64_t restarted = clock->now();
    pacer.wait();
    EXPECT_EQ(clock->now(), restarted + 20 * ms);
}

} // namespace
