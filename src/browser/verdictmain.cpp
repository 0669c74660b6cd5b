// The page's verdict workers (quenora_verdict.js and .wasm): the solver alone, in Web Workers of
// their own, so that the editor's frames go on while it searches. The page hands one a level file
// and the number to judge it as (web/verdict.js); it answers with its progress about every 50 ms,
// then the verdict's line and the route, as the desktop's editor and --check-level say them. A
// second worker, the helper, measures half the forgiveness of a route found, as the desktop's
// second thread does: the judge hands it the route through the page, and finishes the line with
// its outcomes. The page ends the workers when a newer level comes, so they judge one level only.
#include "host/run.h"
#include "solver/solver.h"
#include "solver/verdict.h"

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

// The route of FRAMES frames for the helper, with the seconds and bytes it may spend.
EM_JS(void, askHelp, (const uint16_t *route, int frames, double seconds, double bytes), {
    postMessage({ help: { route: HEAPU16.slice(route >> 1, (route >> 1) + frames), seconds: seconds, bytes: bytes } });
});

// The helper's outcomes of its trials, and what stopped them (Limits::Stop).
EM_JS(void, tellTrials, (const signed char *outcomes, int count, int stop), {
    postMessage({ trials: HEAP8.slice(outcomes, outcomes + count), stop: stop });
});
// clang-format on

void prepare() {
    static bool started = false;
    if (started)
        return;
    // A worker has no threads: each part of the forgiveness is made on one.
    HOST_StartJudging(false);
    solver::prepare();
    started = true;
}

std::vector<uint8_t> bytesOf(const uint8_t *bytes, int size) {
    return std::vector<uint8_t>(bytes, bytes + (size > 0 ? size : 0));
}

void tell(const solver::Verdict &v) {
    const std::string route =
        v.outcome == solver::Outcome::kClearable ? solver::replayScript(v.route, "") : "";
    tellVerdict((double)v.statesSearched, v.seconds, v.line.c_str(), route.c_str());
}

// A clearable verdict whose line waits for the helper's half of the forgiveness.
solver::Verdict pending;

} // namespace

// Judges the level file of SIZE bytes at BYTES as level NR, and tells the page; with HELPED, a
// route found is handed to the helper first, and 1 is returned while the line waits for its
// outcomes (quenora_verdict_finish).
extern "C" EMSCRIPTEN_KEEPALIVE int quenora_verdict_judge(int nr, const uint8_t *bytes, int size,
                                                          int helped) {
    prepare();
    solver::ForgivenessHelp help;
    if (helped)
        help = [](const solver::Route &route, double seconds, size_t room) {
            askHelp(route.data(), (int)route.size(), seconds, (double)room);
        };
    solver::Verdict v = solver::judgeLevel(
        solver::Subject::ofFile(nr, bytesOf(bytes, size)), solver::Context(), solver::Budget(),
        [](const solver::Progress &p) {
            tellProgress((double)p.statesSearched, p.seconds);
            return true;
        },
        help);
    if (helped && v.outcome == solver::Outcome::kClearable) {
        pending = std::move(v);
        return 1;
    }
    tell(v);
    return 0;
}

// The helper's COUNT outcomes at OTHER, stopped by STOP: the waiting verdict's line, told.
extern "C" EMSCRIPTEN_KEEPALIVE void quenora_verdict_finish(const signed char *other, int count,
                                                            int stop) {
    solver::finishVerdict(pending, std::vector<signed char>(other, other + (count > 0 ? count : 0)),
                          (solver::Limits::Stop)stop);
    tell(pending);
}

// The helper: measures its half of the forgiveness of the route of FRAMES frames at ROUTE on the
// level file at BYTES, judged as level NR, within SECONDS and ROOM bytes, and tells the outcomes.
extern "C" EMSCRIPTEN_KEEPALIVE void quenora_verdict_help(int nr, const uint8_t *bytes, int size,
                                                          const uint16_t *route, int frames,
                                                          double seconds, double room) {
    prepare();
    solver::Solver helper(solver::Subject::ofFile(nr, bytesOf(bytes, size)));
    solver::Limits limits(seconds, (size_t)room);
    const std::vector<signed char> outcomes = helper.forgivenessTrials(
        solver::Route(route, route + (frames > 0 ? frames : 0)), limits, 1, 2);
    tellTrials(outcomes.data(), (int)outcomes.size(), limits.stopped() ? (int)limits.stop() : 0);
}
