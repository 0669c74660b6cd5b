#include "liveverdict.h"

#include "game/playscreen.h"

#include "host/services.h"

#include <cstdio>
#include <system_error>
#ifdef __linux__
#include <sys/resource.h>
#endif

namespace editor {

void LiveVerdict::start(const std::vector<uint8_t> &file, const std::function<bool()> &slice) {
    stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancel_ = false;
        done_ = false;
        progress_ = solver::Progress();
        routeScript_.clear();
    }
    // A program without threads (a page built without them) stops at the first it tries.
    if (!hostServices().hasFeature(HostServices::Feature::Threads)) {
        elsewhere_ = hostServices().judgeElsewhere(nr_, file);
        if (!elsewhere_)
            judge(file, slice);
        return;
    }
    try {
        worker_ = std::thread([this, file] { judge(file, {}); });
    } catch (const std::system_error &) {
        judge(file, slice);
    }
}

void LiveVerdict::wait() {
    if (worker_.joinable())
        worker_.join();
}

void LiveVerdict::stop() {
    if (elsewhere_)
        hostServices().stopJudgingElsewhere();
    elsewhere_ = false;
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

std::string LiveVerdict::line() {
    hearElsewhere();
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_)
        return result_.line;
    char text[96];
    std::snprintf(text, sizeof text, "checking: %ld states searched in %.1f s",
                  progress_.statesSearched, progress_.seconds);
    return text;
}

bool LiveVerdict::route(std::string &text) {
    hearElsewhere();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!done_ || (result_.outcome != solver::Outcome::kClearable && routeScript_.empty()))
        return false;
    text = routeScript_.empty() ? solver::replayScript(result_.route, "") : routeScript_;
    return true;
}

void LiveVerdict::hearElsewhere() {
    JudgedElsewhere news;
    if (!elsewhere_ || !hostServices().judgedElsewhere(news))
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = solver::Progress{news.statesSearched, news.seconds};
    if (!news.done)
        return;
    elsewhere_ = false;
    result_ = solver::Verdict();
    result_.line = news.line;
    result_.statesSearched = news.statesSearched;
    result_.seconds = news.seconds;
    routeScript_ = news.route;
    done_ = true;
    std::printf("Editor: %s\n", result_.line.c_str());
}

void LiveVerdict::judge(const std::vector<uint8_t> &file, const std::function<bool()> &slice) {
#ifdef __linux__
    // The picture comes first: the search takes what the editor leaves (a thread's own
    // niceness on Linux; the forgiveness's thread inherits it).
    if (!slice)
        setpriority(PRIO_PROCESS, 0, 10);
#endif
    // The search looks at the flag often, so that a newer level or the editor's end stops it
    // at once.
    solver::Budget budget;
    budget.cancel = &cancel_;
    // The level as the game around the editor plays it, on the screen of its video mode.
    const solver::Context inThisGame{PlayScreen::inUse()};
    solver::Verdict v = solver::judgeLevel(solver::Subject::ofFile(nr_, file), inThisGame, budget,
                                           [this, &slice](const solver::Progress &p) {
                                               {
                                                   std::lock_guard<std::mutex> lock(mutex_);
                                                   progress_ = p;
                                               }
                                               return !cancel_.load() && (!slice || slice());
                                           });
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancel_ || v.stoppedBy == solver::Limits::Stop::kCancelled)
        return;
    result_ = std::move(v);
    done_ = true;
    std::printf("Editor: %s\n", result_.line.c_str());
}

} // namespace editor
