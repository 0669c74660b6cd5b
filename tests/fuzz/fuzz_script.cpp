// Input scripts as the game reads them for --input: the input is the file "script.txt" in a
// folder of this process, loaded by InputScript a piece at a time, which must say what its text
// parsed whole says. A script that loads must give back the buttons of its lines frame by
// frame, and the lines written from its segments must load as the same segments (that is how
// --record writes them).
#include "fuzz_support.h"
#include "host/inputscript.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void fail(const char *what) {
    std::fprintf(stderr, "input script: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::writeInput("script.txt", data, size);
    InputScript script, parsed;
    std::string error, parseError;
    const std::string path = fuzz::workDir().file("script.txt");
    const bool loaded = script.load(path, error);
    // The file is read a piece at a time; its text parsed whole must say the same.
    if (parsed.parse(std::string((const char *)data, size), parseError) != loaded)
        fail("loading and parsing the text disagree");
    if (!loaded) {
        if (error.empty())
            fail("refused without a message");
        if (error != path + ": " + parseError)
            fail("loading and parsing the text refuse it with other lines");
        return 0;
    }
    if (parsed.segmentCount() != script.segmentCount() || parsed.bytesUsed() != script.bytesUsed())
        fail("loading and parsing the text give other segments");
    std::string written;
    long first = 1;
    for (size_t i = 0; i < script.segmentCount(); i++) {
        const InputSegment s = script.segment(i);
        uint16_t pad;
        uint32_t wpad;
        for (long frame : {first, first + s.count - 1}) {
            script.buttonsAt(frame, pad, wpad);
            if (pad != s.pad || wpad != s.wpad)
                fail("the buttons of a frame are not those of its line");
        }
        first += s.count;
        written += std::to_string(s.count) + " " + buttonNames(s.pad, s.wpad) + "\n";
    }
    if (first - 1 != script.totalFrames())
        fail("the lines' counts do not add up to the frames");
    uint16_t pad;
    uint32_t wpad;
    script.buttonsAt(first, pad, wpad);
    if (pad || wpad)
        fail("buttons are held after the last line");

    InputScript again;
    if (!again.parse(written, error))
        fail(("the written lines do not load: " + error).c_str());
    if (again.segmentCount() != script.segmentCount())
        fail("the written lines load as other segments");
    for (size_t i = 0; i < again.segmentCount(); i++) {
        const InputSegment a = again.segment(i), b = script.segment(i);
        if (a.count != b.count || a.pad != b.pad || a.wpad != b.wpad)
            fail("the written lines load as other segments");
    }
    return 0;
}
