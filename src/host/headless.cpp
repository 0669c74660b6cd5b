// Headless runs: no window and no sound device, as fast as the machine goes. The buttons come
// from the input script (or a test), as they do for every front end; what is particular to a
// headless run is here:
// - a picture is composed only when something looks at it: a screenshot of that frame,
//   --pictures, or a test that may read the picture on screen at any time;
// - the frame clock plays the sound only when something hears it: the --audio-out file, a test,
//   or the kit call log (the audio interrupt's handler makes kit calls);
// - the end of the input script ends the run (unless --frames says when);
// - the command line must say when the run ends, and --audio-out needs a headless run.
//
// A headless run whose sound nothing hears does not play the audio DMA at all, so the audio
// interrupt is never raised and the mixer, finding no free block after its first two, mixes
// nothing: that saves the MP3 decoding and resampling of the music, some 50 us a frame. Nothing
// the run writes can tell: the game never reads the mixer's state, so the trace, the input
// record, the screenshots and the exit are the same. What differs stays inside the process: the
// music stays at its start, the effects started stay in the mixer's list (a small node each)
// since only mixing them to their end removes them, and a broken music file of the player's is
// not decoded, so the decoder's complaints about it are not printed.
#include "headless.h"

namespace {

class HeadlessFrontEnd : public FrontEnd {
  public:
    HeadlessFrontEnd(const HostOptions &opts, bool forTest) : opts_(opts), forTest_(forTest) {}

    bool open(const HostOptions &, int, int, int, std::string &) override { return true; }
    void present(const KitPicture &) override {}
    void waitVsync(void (*)(void)) override {}
    bool openAudio(int, void (*)(int16_t *, int), std::string &error) override {
        error.clear();
        return false;
    }
    void closeAudio() override {}
    void poll(uint16_t &pad, uint32_t &wpad) override {
        pad = 0;
        wpad = 0;
    }
    void rumble(bool) override {}
    void close() override {}

    bool composesFrame(long frame) const override {
        bool wanted = forTest_ || opts_.pictures;
        for (const auto &s : opts_.screenshots)
            wanted = wanted || s.first == frame;
        return wanted;
    }
    bool soundHeard() const override {
        return forTest_ || !opts_.audioOut.empty() || !opts_.kitLog.empty();
    }
    bool scriptEndsRun() const override { return true; }

  private:
    const HostOptions &opts_;
    bool forTest_;
};

} // namespace

std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(const HostOptions &opts, bool forTest) {
    return std::make_unique<HeadlessFrontEnd>(opts, forTest);
}

bool checkHeadlessOptions(const HostOptions &o, std::string &err) {
    if (!o.audioOut.empty() && !o.headless) {
        err = "quenora: --audio-out needs --headless (a window plays the sound on the device)";
        return false;
    }
    if (o.headless && o.frames < 0 && o.input.empty()) {
        err = "quenora: a headless run needs --frames N or --input FILE to know when to stop";
        return false;
    }
    return true;
}
