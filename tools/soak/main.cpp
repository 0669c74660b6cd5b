// quenora_soak [--runs N] [--frames F] [--seed S] [--fuzzed-share P] [--jobs J] [--run R]
//              [--stop-at R:F] [--work-dir DIR] [--card-dir DIR] [--fail-dir DIR] [--quiet]
// A soak of random play. Plays the game in this process, headless, composing no pictures and
// mixing no sound, for N runs of F displayed frames each, with random but plausible buttons
// (see player.h), and checks the play state after every frame (see checks.h) and the heap
// before every run. Every frame is the game's own: the title's loop (selectPlayer) and
// game_loop, as main_game runs them. A run starts as the game does at power-on, with the title,
// on a random built-in level or, for the share P of runs, on a built-in level changed at random
// (see fuzzlevel.h) and written as a level file of the host folder. Run R's choices come from
// S and R alone: same seed, same runs, however they are split over processes (--jobs).
//
// The title's "Exit" would end the process: the player never chooses it, and should the game
// end the process anyway, that is reported as a failure.
//
// On the first broken invariant it prints one line (seed, run, frame, invariant, values),
// writes the run's input script and level file to --fail-dir for the game program to replay
// (the command is printed on a second line), and exits with 1. At the end it prints runs,
// frames, frames a second, peak resident memory and failures.
#include "session.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using soak::Options;
using soak::Totals;

const char usage[] =
    "usage: quenora_soak [--runs N] [--frames F] [--seed S] [--fuzzed-share P] [--jobs J]\n"
    "                    [--run R] [--stop-at R:F] [--work-dir DIR] [--card-dir DIR]\n"
    "                    [--fail-dir DIR] [--quiet]\n"
    "  --runs N          runs to play (default 12)\n"
    "  --frames F        displayed frames of each run (default 5000)\n"
    "  --seed S          the seed of every choice (default 1)\n"
    "  --fuzzed-share P  share of runs on a changed built-in level, 0 to 1 (default 0.3)\n"
    "  --jobs J          processes to share the runs (default 1)\n"
    "  --run R           play run R alone (with --stop-at R:F, that run only)\n"
    "  --stop-at R:F     end the soak in run R at frame F: print its state, write its replay\n"
    "  --work-dir DIR    folder for the runs' level files (default: a new temporary one)\n"
    "  --card-dir DIR    memory card folder, empty or new; emptied for every run (default: in\n"
    "                    the work folder)\n"
    "  --fail-dir DIR    where a failing run's replay is written (default: .)\n"
    "  --quiet           print failures and the totals only\n";

bool parse(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        auto number = [&](long lo, long hi, long &out) {
            char *end = nullptr;
            if (!v)
                return false;
            out = std::strtol(v, &end, 10);
            i++;
            return *v && !*end && out >= lo && out <= hi;
        };
        long n = 0;
        if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--runs" && number(1, 100000000, n)) {
            o.runs = (int)n;
        } else if (a == "--frames" && number(1, 100000000, n)) {
            o.frames = (int)n;
        } else if (a == "--jobs" && number(1, 256, n)) {
            o.jobs = (int)n;
        } else if (a == "--run" && number(0, 100000000, n)) {
            o.onlyRun = (int)n;
        } else if (a == "--stop-at" && v) {
            char tail = 0;
            if (std::sscanf(v, "%d:%d%c", &o.stopRun, &o.stopFrame, &tail) != 2 || o.stopRun < 0 ||
                o.stopFrame < 1)
                return false;
            i++;
        } else if (a == "--seed" && v) {
            char *end = nullptr;
            o.seed = std::strtoull(v, &end, 10);
            if (!*v || *end)
                return false;
            i++;
        } else if (a == "--fuzzed-share" && v) {
            char *end = nullptr;
            o.fuzzedShare = std::strtod(v, &end);
            if (!*v || *end || !(o.fuzzedShare >= 0 && o.fuzzedShare <= 1))
                return false;
            i++;
        } else if ((a == "--work-dir" || a == "--card-dir" || a == "--fail-dir") && v && *v) {
            (a == "--work-dir" ? o.workDir : a == "--card-dir" ? o.cardDir : o.failDir) = v;
            i++;
        } else {
            return false;
        }
    }
    if (o.onlyRun >= 0 || o.stopRun >= 0) {
        o.jobs = 1;
        o.runs = (o.stopRun >= 0 ? o.stopRun : o.onlyRun) + 1;
    }
    if (o.onlyRun >= 0 && o.stopRun >= 0 && o.onlyRun != o.stopRun)
        return false;
    // A run may go past its frames by a title's worth; a process stays below the kit's most.
    const long runsInAJob = o.onlyRun >= 0 ? 1 : (o.runs + o.jobs - 1) / o.jobs;
    const long frames = o.stopFrame > o.frames ? o.stopFrame : o.frames;
    return runsInAJob * (frames + 1000L) < soak::kMostFrames;
}

void add(Totals &sum, const Totals &t) {
    sum.runs += t.runs;
    sum.frames += t.frames;
    sum.failures += t.failures;
    sum.peakRssKiB = t.peakRssKiB > sum.peakRssKiB ? t.peakRssKiB : sum.peakRssKiB;
    sum.seen.finishes += t.seen.finishes;
    sum.seen.explosions += t.seen.explosions;
    sum.seen.menus += t.seen.menus;
}

// Plays the soak as J processes, job j the runs whose number leaves remainder j; their totals
// come back through a pipe.
bool playJobs(const Options &o, Totals &sum) {
    std::vector<std::pair<pid_t, int>> jobs;
    for (int j = 0; j < o.jobs; j++) {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Totals t;
            soak::Session session(o, j);
            bool ok = session.play(t);
            ok = write(fds[1], &t, sizeof t) == (ssize_t)sizeof t && ok;
            std::fflush(nullptr);
            _exit(ok ? 0 : 1);
        }
        close(fds[1]);
        if (pid < 0)
            return false;
        jobs.emplace_back(pid, fds[0]);
    }
    bool ok = true;
    for (const auto &[pid, fd] : jobs) {
        Totals t;
        const bool got = read(fd, &t, sizeof t) == (ssize_t)sizeof t;
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!got) {
            t.failures = 1;
            if (WIFSIGNALED(status))
                std::printf("soak: a job ended with signal %d\n", WTERMSIG(status));
        }
        ok = ok && got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        add(sum, t);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    // The game program beside this one (build/quenora for build/tools/soak/quenora_soak).
    namespace fs = std::filesystem;
    const fs::path game = (fs::path(argv[0]).parent_path() / "../../quenora").lexically_normal();
    if (fs::exists(game))
        o.game = game.string();

    const auto began = std::chrono::steady_clock::now();
    Totals t;
    bool ok;
    FILE *report = stdout;
    soak::Session session(o, 0);
    if (o.jobs > 1) {
        ok = playJobs(o, t);
    } else {
        ok = session.play(t);
        report = session.report();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::fprintf(report,
                 "soak: seed %llu, %ld runs, %ld frames in %.1f s (%.0f frames/s), peak RSS %ld "
                 "MiB, %ld failures; seen: %ld levels finished, %ld explosions, %ld menus\n",
                 (unsigned long long)o.seed, t.runs, t.frames, seconds,
                 seconds > 0 ? t.frames / seconds : 0.0, t.peakRssKiB / 1024, t.failures,
                 t.seen.finishes, t.seen.explosions, t.seen.menus);
    std::fflush(nullptr);
    return ok && t.failures == 0 ? 0 : 1;
}
