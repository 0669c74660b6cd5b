// Headless backend: no window, no sound device (the frame clock plays the audio DMA), no
// waiting. The picture is kept by the kit's
// frame buffers (screenshots are taken from there) and the buttons come from the input script.
#include "kit/kit_internal.h"

namespace {
class HeadlessBackend : public Backend {
  public:
    bool open(const HostOptions &, int, int, int, std::string &) override { return true; }
    void present(const HostPicture &) override {}
    void waitVsync() override {}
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
};
} // namespace

std::unique_ptr<Backend> makeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}
