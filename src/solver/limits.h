// What a search may spend, and what stopped it: one Limits is shared by every search made for
// one answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

namespace solver {

// What a search may spend: time on the steady clock, memory for its growing structures, and a
// caller who hears how far it has got every so often and may stop it. One Limits is shared by
// every search made for one answer, so that they all count against the same budget.
class Limits {
  public:
    enum class Stop {
        kNone,
        kSeconds,   // the time ran out
        kBytes,     // the memory ran out
        kCancelled, // the caller said stop
        kSteps,     // a fixed budget of the search ran out (grid changes, or ball states a walk)
    };
    using Report = std::function<bool(long frames, double seconds)>;

    Limits(); // no limit but the search's own
    Limits(double seconds, size_t bytes, Report report = {});

    // Counts FRAMES more frames played while the search holds LIVE bytes in its growing
    // structures besides those held() (and may hold before it asks again: what a growing table
    // takes while it moves). False once the search must stop.
    bool spend(long frames, size_t live) {
        frames_ += frames;
        if (stop_ != Stop::kNone)
            return false;
        const size_t now = held_ + live;
        if (now + reserved_ > bytes_)
            return halt(Stop::kBytes); // stopped before it holds them
        peak_ = now > peak_ ? now : peak_;
        if (frames_ < nextCheck_)
            return true;
        return check();
    }
    // Memory a search keeps while it goes deeper (saved states, the sets of what was tried).
    void hold(size_t bytes) { held_ += bytes; }
    void release(size_t bytes) { held_ -= bytes < held_ ? bytes : held_; }
    size_t held() const { return held_; }
    // Memory set aside for a search beside this one (on another thread), which reports the most
    // it held with addPeak(): the peak is then at most the sum.
    void reserve(size_t bytes) { reserved_ = bytes; }
    void addPeak(size_t bytes) { peak_ += bytes; }
    // Records that a fixed budget of the search ran out: it goes on, but decides nothing.
    void cut() { cut_ = true; }
    bool wasCut() const { return cut_ || stop_ != Stop::kNone; }
    bool stopped() const { return stop_ != Stop::kNone; }
    Stop stop() const { return stop_ != Stop::kNone ? stop_ : cut_ ? Stop::kSteps : Stop::kNone; }
    long frames() const { return frames_; }
    double seconds() const;
    size_t bytes() const { return bytes_; }
    // The most bytes held at once, as far as the checks saw.
    size_t peakBytes() const { return peak_; }
    double secondsLeft() const;
    // Looks at the clock, the caller and WATCHED now; false once the search must stop.
    bool poll() { return stop_ == Stop::kNone && check(); }
    // Stops the search when *ABORT is set (by another thread's search).
    void watch(const std::atomic<bool> *abort) { abort_ = abort; }
    // Stops the search for WHY (another search that counts against these limits stopped).
    void stopFor(Stop why) {
        if (stop_ == Stop::kNone)
            stop_ = why;
    }

  private:
    bool check();
    bool halt(Stop why) {
        stop_ = why;
        return false;
    }

    std::chrono::steady_clock::time_point began_, deadline_, nextReport_;
    size_t bytes_;
    Report report_;
    const std::atomic<bool> *abort_ = nullptr;
    long frames_ = 0, nextCheck_ = 0;
    size_t held_ = 0, reserved_ = 0, peak_ = 0;
    bool cut_ = false;
    Stop stop_ = Stop::kNone;
};

} // namespace solver
