// What a host run writes beside the game: the frame trace (--trace), the sound file
// (--audio-out), the screenshots (--screenshot) and the record of kit calls (--kit-log, and the
// tests' HOST_RecordedCalls).
#pragma once

#include "kit/port.h"
#include "options.h"
#include "wavfile.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class RunOutputs {
  public:
    // Opens the trace and the sound file, and finds out now, not after a long session, that the
    // input record and the kit call log (written at the end) cannot be written: one line and
    // the exit status 2 when one cannot.
    void open(const HostOptions &opts);

    bool traceWanted() const { return trace_ != nullptr; }
    void traceLine(const std::string &json);
    void soundPlayed(const int16_t *samples, size_t count) { soundFile_.add(samples, count); }
    // The screenshots asked for of frame FRAME, which SHOWN holds.
    void shoot(const HostOptions &opts, long frame, KitPicture &shown);

    // The audio interrupt records calls on its own thread.
    void recordCall(const char *name);
    const std::vector<std::string> &calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // At the end of the run: the trace closed, the kit call log written.
    void closeTrace();
    void writeKitLog(const std::string &path) const;
    // The sound file's header written; false with the reason in ERROR.
    bool finishSound(std::string &error) { return soundFile_.finish(kitAudioRate(), error); }

  private:
    FILE *trace_ = nullptr;
    WavFile soundFile_;
    std::mutex callsLock_;
    std::vector<std::string> calls_;
};
