// Command lines as the game reads them: the input is split into words at NUL bytes and line
// ends, which follow the program's name as its arguments to parseHostOptions. A status must
// come with its message (the usage or version for 0, an error for 2, none for -1), and an
// option that takes a value never takes the option after it: "--input --headless" is a
// forgotten file name, not a file called "--headless".
#include "host/options.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// clang-format off
const char *const kTakesValue[] = {
    "--frames", "--input", "--record", "--trace", "--screenshot", "--tv", "--level",
    "--host-dir", "--card-dir", "--scale", "--audio-out", "--kit-log",
};
// clang-format on

void fail(const std::string &what) {
    std::fprintf(stderr, "options: %s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> words{"quenora"};
    std::string word;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\0' || data[i] == '\n') {
            words.push_back(word);
            word.clear();
        } else {
            word += (char)data[i];
        }
    }
    if (!word.empty())
        words.push_back(word);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    HostOptions opts;
    std::string out, err;
    int status = parseHostOptions((int)words.size(), argv.data(), opts, out, err);
    if (status != -1 && status != 0 && status != 2)
        fail("status " + std::to_string(status));
    if ((status == 0) == out.empty() || (status == 2) == err.empty())
        fail("status " + std::to_string(status) + " with out '" + out + "' and err '" + err + "'");
    if (status != -1)
        return 0;
    for (size_t i = 1; i + 1 < words.size(); i++)
        for (const char *name : kTakesValue)
            if (words[i] == name && words[i + 1].rfind("--", 0) == 0)
                fail(words[i] + " took " + words[i + 1] + " as its value");
    return 0;
}
