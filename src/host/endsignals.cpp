/*
 * Records an ending signal in a lock-free atomic that the run polls, so the leaving itself happens
 * in ordinary code, outside the handler.
 */
#include "endsignals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace {

// The handler only notes the signal, which is all a handler may safely do.
std::atomic<int> endSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch these");

void noteEndSignal(int sig) {
    endSignal.store(sig, std::memory_order_relaxed);
}

} // namespace

void catchEndSignals() {
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction was = {};
        if (sigaction(sig, nullptr, &was) != 0 || was.sa_handler != SIG_DFL)
            continue;
        struct sigaction act = {};
        act.sa_handler = noteEndSignal;
        sigemptyset(&act.sa_mask);
        // SA_RESETHAND restores the default action after the first signal, so a repeat kills the
        // process; SA_RESTART resumes many interrupted system calls.
        act.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(sig, &act, nullptr);
    }
}

bool endSignalled() {
    return endSignal.load(std::memory_order_relaxed) != 0;
}
