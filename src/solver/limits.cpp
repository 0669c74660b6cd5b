/*
 * Turns a budget in seconds into a steady-clock deadline and makes the slower checks that spend()
 * puts off until frames_ reaches nextCheck_. poll() runs them at once. A failed check sets stop_,
 * after which spend() and poll() return false.
 */
#include "limits.h"

#include <algorithm>
#include <utility>

namespace solver {

Limits::Limits() : Limits(1e12, ~size_t{0}) {}

Limits::Limits(double seconds, size_t bytes, Report report)
    : began_(std::chrono::steady_clock::now()), bytes_(bytes), report_(std::move(report)) {
    // The default 1e12 seconds would be 1e21 nanoseconds, too many for a 64-bit count; 1e9 seconds
    // is 1e18 and fits.
    const auto span = std::chrono::duration<double>(std::min(seconds, 1e9));
    deadline_ = began_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(span);
    nextReport_ = began_;
}

double Limits::secondsLeft() const {
    return std::chrono::duration<double>(deadline_ - std::chrono::steady_clock::now()).count();
}

double Limits::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
}

bool Limits::check() {
    // A frame takes a microsecond or so: look at the clock every few thousand.
    nextCheck_ = frames_ + 4096;
    const auto now = std::chrono::steady_clock::now();
    peak_ = std::max(peak_, held_);
    if (now >= deadline_)
        return halt(Stop::kSeconds);
    if (abort_ && abort_->load())
        return halt(Stop::kCancelled);
    // nextReport_ starts at began_, so the first check reports.
    if (report_ && now >= nextReport_) {
        nextReport_ = now + std::chrono::milliseconds(50);
        if (!report_(frames_, std::chrono::duration<double>(now - began_).count()))
            return halt(Stop::kCancelled);
    }
    return true;
}

} // namespace solver
