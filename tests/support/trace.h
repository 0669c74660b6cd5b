// The frame trace the headless runner writes (--trace): a line a frame, each one flat JSON
// object of numbers.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace support {

// One line of the trace: its keys in the order written, each with its number.
class Frame {
  public:
    using Entry = std::pair<std::string, long>;

    Frame() = default;
    explicit Frame(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    const std::vector<Entry> &entries() const { return entries_; }
    bool has(const std::string &key) const;
    long at(const std::string &key) const; // throws std::out_of_range for a missing key

  private:
    std::vector<Entry> entries_;
};

// A line {"key":number,...}; empty when the line is not one.
Frame parseTraceLine(const std::string &line);

// Every line of the trace file at PATH; frames[k - 1] is frame k. Empty when there is none.
std::vector<Frame> readTrace(const std::string &path);

// The number of the first frame at or after FROM for which PRED holds, or 0.
template <typename Pred>
int firstFrameWhere(const std::vector<Frame> &frames, Pred pred, int from = 1) {
    for (int k = from; k <= (int)frames.size(); k++)
        if (pred(frames[(size_t)k - 1]))
            return k;
    return 0;
}

// The number of the first frame at or after FROM whose KEY has VALUE, or 0.
inline int firstFrame(const std::vector<Frame> &frames, const char *key, long value, int from = 1) {
    return firstFrameWhere(
        frames, [&](const Frame &f) { return f.at(key) == value; }, from);
}

} // namespace support
