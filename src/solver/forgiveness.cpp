#include "play.h"
#include "walk.h"

#include "host/services.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

namespace solver {

namespace {

// ROUTE with press P moved by SHIFT frames; the other presses stay where they were.
Route shifted(const Route &route, const Press &p, int shift) {
    Route r = route;
    for (int f = p.start; f < p.start + p.length; f++)
        r[(size_t)f] = 0;
    const int from = std::max(0, p.start + shift);
    const int to = p.start + shift + p.length;
    if (to > (int)r.size())
        r.resize((size_t)to, 0);
    for (int f = from; f < to; f++)
        r[(size_t)f] = p.buttons;
    return r;
}

// A stretch of a route up to and including the frame of a grid change.
struct Stage {
    State start; // before frame FROM
    int from, to;
    uint64_t signature; // of the change made in frame TO
};

std::vector<Stage> stagesOf(Play &play, const Route &route) {
    std::vector<Stage> stages;
    Board &b = play.board;
    b.restorePlay(play.start);
    State before;
    b.savePlay(before);
    int from = 0;
    for (int f = 0; f < (int)route.size(); f++) {
        const Level grid = *b.level;
        const FrameEvents e = playFrame(b, route[(size_t)f]);
        if (!e.destroyed && !e.pushed)
            continue;
        State after;
        b.savePlay(after);
        stages.push_back(Stage{before, from, f, changeSignature(grid, after, e.pushed)});
        before = after;
        from = f + 1;
    }
    return stages;
}

// Plays ROUTE from stage K's start through frame LAST, or, when LAST is negative, until the
// change of stage UNTIL is made. True when every change comes as the stages say, or all that
// came did and AFTER (if given) holds the state at the end with K at the stage still to come.
bool playsLikeTheStages(Play &play, const std::vector<Stage> &stages, const Route &route, size_t k,
                        int last, Limits &limits, State *after = nullptr, size_t *stage = nullptr,
                        size_t until = 0) {
    Board &b = play.board;
    b.restorePlay(stages[k].start);
    const int end = last >= 0 ? last : stages.back().to + kFramesAfterRoute;
    for (int f = stages[k].from; f <= end; f++) {
        if (!limits.spend(1, 0))
            return false;
        const Level grid = *b.level;
        const FrameEvents e = playFrame(b, f < (int)route.size() ? route[(size_t)f] : 0);
        if (b.ball->isExplosion())
            return false;
        if (!e.destroyed && !e.pushed)
            continue;
        State changed;
        b.savePlay(changed);
        if (changeSignature(grid, changed, e.pushed) != stages[k].signature) {
            // Another block destroyed on the way is no harm if the change the route was
            // making can still be made; another push may be, and counts as a miss.
            if (!after || e.pushed)
                return false;
            *after = changed;
            *stage = k;
            return true;
        }
        if (++k == stages.size() || (last < 0 && k > until))
            return true;
    }
    if (!after)
        return false;
    b.savePlay(*after);
    *stage = k;
    return true;
}

// Whether a player who plays ROUTE with one press moved (SHIFTED, the press now over the
// frames FIRST to LAST at the widest) can still bring about the route's next change: with the
// rest of the route as it was, or moved by the same SHIFT, or failing both, any way a walk of
// BUDGET ball states finds from where the press ends.
bool stillMakesItsChanges(Play &play, const std::vector<Stage> &stages, const Route &route,
                          const Route &shifted, int shift, int first, int last, Limits &limits,
                          size_t budget = kRecoveryBudget) {
    size_t k = 0;
    while (k + 1 < stages.size() && stages[k].to < first)
        k++;
    State now;
    size_t next = 0;
    if (!playsLikeTheStages(play, stages, shifted, k, last, limits, &now, &next))
        return false;
    if (next == stages.size())
        return true;
    // The rest of the route, as it was and moved along with the press, up to the next change.
    Route rest = shifted;
    for (int m : {0, shift}) {
        rest.resize(std::max(shifted.size(), route.size() + std::max(m, 0)), 0);
        for (int f = last + 1; f < (int)rest.size(); f++) {
            const int from = f - m;
            rest[(size_t)f] = from >= 0 && from < (int)route.size() ? route[(size_t)from] : 0;
        }
        if (playsLikeTheStages(play, stages, rest, k, -1, limits, nullptr, nullptr, next))
            return true;
    }
    return !walk(play, now, limits, stages[next].signature, budget).changes.empty();
}

// The shifts a press is tried with: -MAXSHIFT to MAXSHIFT frames but 0, in order.
int shiftOf(size_t j, int maxShift) {
    const int shift = (int)j - maxShift;
    return shift >= 0 ? shift + 1 : shift;
}

// Tries the presses of PRESSES moved, each trial (a press and a shift) of part PART of PARTS
// (every PARTS-th from the PART-th) taken from NEXT when the last is done: the threads that
// share NEXT finish about together, whichever trials take long. OUTCOME[trial] becomes 1 when
// the moved press is forgiven, 0 when not; it stays -1 for a trial not made before LIMITS
// stopped.
void measureTrials(Play &play, const std::vector<Stage> &stages, const Route &route,
                   const std::vector<Press> &presses, std::atomic<size_t> &next, Limits &limits,
                   int maxShift, std::vector<signed char> &outcome, size_t part = 0,
                   size_t parts = 1) {
    const size_t perPress = 2 * (size_t)maxShift;
    for (size_t t; (t = part + parts * next++) < outcome.size();) {
        const Press &p = presses[t / perPress];
        const int shift = shiftOf(t % perPress, maxShift);
        const int first = std::max(0, std::min(p.start, p.start + shift));
        const int last = std::max(p.start, p.start + shift) + p.length - 1;
        const Route moved = shifted(route, p, shift);
        // One frame off: look as far as the search itself would before calling the press
        // frame-exact (a walk's first states are the shorter walk's, in the same order: the
        // longer walk alone answers both).
        const bool nextFrame = shift == -1 || shift == 1;
        const bool ok = stillMakesItsChanges(play, stages, route, moved, shift, first, last, limits,
                                             nextFrame ? kWalkBudget : kRecoveryBudget);
        if (limits.stopped())
            return;
        outcome[t] = ok ? 1 : 0;
    }
}

} // namespace

Forgiveness Solver::measureForgiveness(const Route &route, int maxShift) {
    Limits limits;
    return measureForgiveness(route, limits, maxShift);
}

Forgiveness Solver::measureForgiveness(const Route &route, Limits &limits, int maxShift) {
    Forgiveness result;
    const std::vector<Stage> stages = stagesOf(*play_, route);
    if (stages.empty())
        return result;
    const std::vector<Press> presses = pressesOf(route);
    const size_t perPress = 2 * (size_t)std::max(maxShift, 0);
    std::vector<signed char> outcome(presses.size() * perPress, -1);
    // The trials are made each by itself: a second thread, when the system gives one, takes its
    // share of them, the next trial not yet taken each time, on a board of its own, with half the
    // memory left. Its limits stop when these do; these are told its frames, and what stopped it.
    std::atomic<size_t> next{0};
    const size_t share = (limits.bytes() - std::min(limits.bytes(), limits.held())) / 2;
    Limits second(limits.secondsLeft(), share);
    std::atomic<bool> stop{false}, done{false};
    second.watch(&stop);
    std::thread worker;
    // A program without threads (a page built without them) stops at the first it tries.
    if (outcome.size() > 1 && hostServices().hasFeature(HostServices::Feature::Threads)) {
        try {
            // The worker plays the same level on a Play of its own.
            worker = std::thread([&] {
                Play own(play_->subject, play_->context);
                measureTrials(own, stages, route, presses, next, second, maxShift, outcome);
                done = true;
            });
        } catch (const std::system_error &) {
        }
    }
    const size_t parts = worker.joinable() ? 2 : 1;
    limits.reserve(parts == 2 ? share : 0);
    measureTrials(*play_, stages, route, presses, next, limits, maxShift, outcome);
    if (parts == 2) {
        // Waiting for the other thread, the caller still hears of the progress and may stop it.
        while (!done) {
            if (limits.stopped() || !limits.poll())
                stop = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
        limits.reserve(0);
        limits.addPeak(second.peakBytes());
        limits.spend(second.frames(), 0);
        if (second.stopped())
            limits.stopFor(second.stop());
    }
    result = forgivenessOf(route, outcome, maxShift);
    result.complete = result.complete && !limits.stopped();
    return result;
}

std::vector<signed char> Solver::forgivenessTrials(const Route &route, Limits &limits, int part,
                                                   int parts, int maxShift) {
    const std::vector<Stage> stages = stagesOf(*play_, route);
    if (stages.empty())
        return {};
    const std::vector<Press> presses = pressesOf(route);
    std::vector<signed char> outcome(presses.size() * 2 * (size_t)std::max(maxShift, 0), -1);
    std::atomic<size_t> next{0};
    measureTrials(*play_, stages, route, presses, next, limits, maxShift, outcome, (size_t)part,
                  (size_t)std::max(parts, 1));
    return outcome;
}

Forgiveness forgivenessOf(const Route &route, const std::vector<signed char> &outcome,
                          int maxShift) {
    Forgiveness result;
    if (outcome.empty())
        return result; // no stages: nothing to measure
    const std::vector<Press> presses = pressesOf(route);
    const size_t perPress = 2 * (size_t)std::max(maxShift, 0);
    for (size_t i = 0; i < presses.size(); i++) {
        result.presses++;
        bool nextFrameWorks = false, nextFrameTried = true;
        for (size_t j = 0; j < perPress; j++) {
            const signed char o = outcome[i * perPress + j];
            const int shift = shiftOf(j, maxShift);
            const bool nextFrame = shift == -1 || shift == 1;
            if (o < 0) {
                result.complete = false;
                nextFrameTried = nextFrameTried && !nextFrame;
                continue;
            }
            result.trials++;
            result.cleared += o;
            nextFrameWorks = nextFrameWorks || (o && nextFrame);
        }
        if (nextFrameTried && !nextFrameWorks) {
            result.exactPresses++;
            result.exact.push_back(presses[i]);
        }
    }
    return result;
}

} // namespace solver
