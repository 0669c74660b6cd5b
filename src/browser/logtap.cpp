// The log tap in a browser: the C library's streams cannot be swapped there; what is printed
// reaches the page's print functions line by line, and the page keeps the lines for the window
// to take.
#include "desktop/logtap.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

// clang-format off
EM_JS(void, webTapStart, (), { Module.quenoraLines = []; });
EM_JS(char *, webTapTake, (), {
    const lines = Module.quenoraLines || [];
    if (!lines.length) return 0;
    const text = lines.join('\n');
    Module.quenoraLines = [];
    const size = lengthBytesUTF8(text) + 1;
    const at = _malloc(size);
    stringToUTF8(text, at, size);
    return at;
});
// clang-format on

void logTapStart() {
    webTapStart();
}

void logTapStop() {}

std::vector<std::string> logTapTake() {
    std::vector<std::string> lines;
    char *text = webTapTake();
    if (!text)
        return lines;
    LineSplitter split;
    split.feed(text, std::strlen(text), lines);
    split.flush(lines);
    std::free(text);
    return lines;
}
