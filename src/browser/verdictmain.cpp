// The page's verdict worker (quenora_verdict.js and .wasm): the solver alone, in a Web Worker
// of its own, so that the editor's frames go on while it searches. The page hands it a level
// file and the number to judge it as (web/verdict.js); it answers with its progress about every
// 50 ms, then the verdict's line and the route, as the desktop's editor and --check-level say
// them. The page ends the worker when a newer level comes, so it judges one level only.
#include "host/run.h"
#include "levels/solver.h"
#include "levels/verdict.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// clang-format off
EM_JS(void, tellProgress, (double states, double seconds), {
    postMessage({ states: states, seconds: seconds });
});

EM_JS(void, tellVerdict, (double states, double seconds, const char *line, const char *route), {
    postMessage({ states: states, seconds: seconds, line: UTF8ToString(line), route: UTF8ToString(route) });
});
// clang-format on

} // namespace

// Judges the level file of SIZE bytes at BYTES as level NR, and tells the page.
extern "C" EMSCRIPTEN_KEEPALIVE void quenora_verdict_judge(int nr, const uint8_t *bytes, int size) {
    static bool started = false;
    if (!started) {
        // The worker has no threads: the forgiveness's trials are made one after another.
        HOST_StartJudging(false);
        levels::prepareSolver();
        started = true;
    }
    const std::vector<uint8_t> file(bytes, bytes + (size > 0 ? size : 0));
    const levels::Verdict v =
        levels::judgeLevelFile(nr, file, levels::Budget(), [](const levels::Progress &p) {
            tellProgress((double)p.statesSearched, p.seconds);
            return true;
        });
    const std::string route =
        v.outcome == levels::Outcome::kClearable ? levels::replayScript(v.route, "") : "";
    tellVerdict((double)v.statesSearched, v.seconds, v.line.c_str(), route.c_str());
}
