// The door of the game's side to the host (services.h), answered from the host run's state and
// passed on to the front end where the window, the page and the headless run differ.
#include "services.h"

#include "hostfile.h"
#include "hostrun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

class RunServices final : public HostServices {
  public:
    bool hasFeature(Feature feature) const override {
        const HostRun &r = hostRun();
        switch (feature) {
        case Feature::Trace:
            return r.trace != nullptr;
        case Feature::ColourMarks:
            return r.switched[(size_t)feature];
        case Feature::Badge:
            return r.frontEndOpen && r.frontEnd->wantsBadge();
        case Feature::Editor:
            return r.opts.edit;
        case Feature::Threads:
            return !r.noThreads && (!r.frontEnd || r.frontEnd->threadsAvailable());
        case Feature::Repeatable:
            return r.opts.headless;
        }
        return false;
    }
    void setFeature(Feature feature, bool on) override {
        if (feature == Feature::ColourMarks)
            hostRun().switched[(size_t)feature] = on;
    }

    int startLevel() const override { return hostRun().opts.level; }
    int framesShown() const override { return (int)hostRun().framesShown; }
    void traceLine(const std::string &json) override {
        FILE *f = hostRun().trace;
        if (!f || hostRun().watching)
            return;
        std::fputs(json.c_str(), f);
        std::fputc('\n', f);
    }
    void showingLevel(int level) override {
        HostRun &r = hostRun();
        r.levelShown = level;
        if (r.frontEndOpen)
            r.frontEnd->showingLevel(level);
    }
    int levelShown() const override { return hostRun().levelShown; }
    void setWaitWork(void (*work)(void)) override { hostRun().waitWork = work; }
    void showingBadge(const uint32_t *argb, int width, int height, int x, int y, int shownWidth,
                      int shownHeight) override {
        if (hostRun().frontEndOpen)
            hostRun().frontEnd->showingBadge(argb, width, height, x, y, shownWidth, shownHeight);
    }
    void soundVolumes(int &music, int &effects) const override {
        music = effects = 100;
        if (hostRun().frontEndOpen)
            hostRun().frontEnd->soundVolumes(music, effects);
    }
    void setLeave(void (*leave)(void)) override { hostRun().leave = leave; }

    void setRouteCheck(bool (*hasRoute)(int level)) override { hostRun().hasRoute = hasRoute; }
    bool hasRoute(int level) const override {
        return hostRun().hasRoute && hostRun().hasRoute(level);
    }
    void askToWatch() override { hostRun().watchAsked = true; }
    bool watchAsked() override;
    bool beginWatch(const std::string &route, long first) override;
    bool watching() const override { return hostRun().watching; }
    void endWatch() override { hostRun().watching = false; }

    std::string editWhat() const override { return hostRun().opts.editWhat; }
    bool saveLevel(const std::vector<uint8_t> &file, const std::string &path, std::string &where,
                   int &number, std::string &error) override;
    bool saveNewLevel(const std::vector<uint8_t> &file, const std::string &path, bool &taken,
                      std::string &error) override;
    bool judgeElsewhere(int nr, const std::vector<uint8_t> &file) override {
        HostRun &r = hostRun();
        return r.frontEnd && r.frontEnd->judgeElsewhere(nr, file);
    }
    void stopJudgingElsewhere() override {
        if (hostRun().frontEnd)
            hostRun().frontEnd->stopJudgingElsewhere();
    }
    bool judgedElsewhere(JudgedElsewhere &news) override {
        HostRun &r = hostRun();
        return r.frontEnd && r.frontEnd->judgedElsewhere(news);
    }
    bool pointer(int &x, int &y, unsigned &buttons) const override {
        const HostRun &r = hostRun();
        x = r.pointerX;
        y = r.pointerY;
        buttons = (r.pointerButtons & kPointerLeft ? 1u : 0u) |
                  (r.pointerButtons & kPointerRight ? 2u : 0u);
        return x >= 0;
    }
    std::string takeTyped() override {
        std::string typed;
        typed.swap(hostRun().typed);
        return typed;
    }
    bool setClipboard(const std::string &text) override {
        HostRun &r = hostRun();
        r.clipboard = text;
        return !r.frontEndOpen || r.frontEnd->setClipboard(text) != FrontEnd::Clip::Shown;
    }
    bool clipboard(std::string &text) override {
        HostRun &r = hostRun();
        if (r.frontEndOpen) {
            const FrontEnd::Clip got = r.frontEnd->clipboard(text);
            if (got != FrontEnd::Clip::None)
                return got == FrontEnd::Clip::Done;
        }
        text = r.clipboard;
        return true;
    }
    void holdLevel(int number, const std::vector<uint8_t> &file) override {
        const std::string name = "levels/level" + std::to_string(number);
        if (file.empty())
            hostRun().heldLevels.erase(name);
        else
            hostRun().heldLevels[name] = file;
    }
    void editingLevel(const std::string &code) override { hostRun().editedLevel = code; }
    std::string editedLevel() const override { return hostRun().editedLevel; }
    void editingWith(char letter) override { hostRun().editingPiece = letter; }
    char editingPiece() const override { return hostRun().editingPiece; }
    std::string dataFolder() const override { return hostfile::dataDir(); }
    bool readFile(const std::string &path, size_t limit, std::vector<uint8_t> &data,
                  std::string &error, bool *missing) override;
};

bool RunServices::saveLevel(const std::vector<uint8_t> &file, const std::string &path,
                            std::string &where, int &number, std::string &error) {
    number = -1;
    where = path;
    const std::string dir = hostfile::dataDir();
    const bool inData = path.empty() || (!dir.empty() && path.rfind(dir + "/levels/", 0) == 0);
    if (inData && dir.empty()) {
        error = "there is no data folder (neither XDG_DATA_HOME nor HOME is set)";
        return false;
    }
    if (inData && !hostfile::makeDirs(dir + "/levels")) {
        error = "cannot make " + hostfile::printable(dir) + "/levels: " + std::strerror(errno);
        return false;
    }
    if (where.empty()) {
        // The next number neither folder has a level for.
        for (number = kFirstPlayerLevel;; number++) {
            const std::string name = "levels/level" + std::to_string(number);
            if (access((dir + "/" + name).c_str(), F_OK) != 0 &&
                access((hostRun().opts.hostDir + "/" + name).c_str(), F_OK) != 0)
                break;
        }
        where = dir + "/levels/level" + std::to_string(number);
    }
    std::string why;
    if (!hostfile::replaceFile(where, file.data(), file.size(), why)) {
        error = "cannot write " + hostfile::printable(where) + ": " + why;
        return false;
    }
    // A front end that keeps the data folder elsewhere (a browser's storage) stores it now.
    if (hostRun().frontEndOpen)
        hostRun().frontEnd->cardStored();
    return true;
}

bool RunServices::saveNewLevel(const std::vector<uint8_t> &file, const std::string &path,
                               bool &taken, std::string &error) {
    taken = false;
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (!hostfile::makeDirs(dir)) {
        error = "cannot make " + hostfile::printable(dir) + ": " + std::strerror(errno);
        return false;
    }
    if (!hostfile::writeNewFile(path, file.data(), file.size())) {
        taken = errno == EEXIST;
        error = "cannot write " + hostfile::printable(path) + ": " + std::strerror(errno);
        return false;
    }
    if (hostRun().frontEndOpen)
        hostRun().frontEnd->cardStored();
    return true;
}

bool RunServices::readFile(const std::string &path, size_t limit, std::vector<uint8_t> &data,
                           std::string &error, bool *missing) {
    std::string bytes;
    if (missing)
        *missing = false;
    if (!hostfile::readRegular(path, limit, bytes, error)) {
        if (missing)
            *missing = access(path.c_str(), F_OK) != 0 && errno == ENOENT;
        return false;
    }
    data.assign(bytes.begin(), bytes.end());
    return true;
}

bool RunServices::watchAsked() {
    HostRun &r = hostRun();
    bool asked = r.watchAsked;
    r.watchAsked = false;
    // A script asks on the frame about to be built, which may be one the game reads no
    // controller in (a level's banner).
    if (r.scripted && !r.buttonSource) {
        uint16_t pad;
        uint32_t wpad;
        r.script.buttonsAt(r.framesShown + 1, pad, wpad);
        asked = asked || (wpad & kWatchAsked);
    }
    if (asked)
        r.watchRecorded = true;
    return asked;
}

bool RunServices::beginWatch(const std::string &route, long first) {
    HostRun &r = hostRun();
    std::string error;
    if (!r.route.parse(route, error)) {
        std::printf("Cannot play the route: %s\n", error.c_str());
        return false;
    }
    r.routeFrame = first;
    r.watchStopped = false;
    r.watching = first <= r.route.totalFrames();
    return true;
}

} // namespace

void switchFeatures(const HostOptions &opts) {
    hostServices().setFeature(HostServices::Feature::ColourMarks, opts.colourMarks == 1);
}

HostServices &hostServices() {
    static RunServices services;
    return services;
}
