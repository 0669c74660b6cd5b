// The door of the game's side to the host (services.h), answered from the host run's state and
// passed on to the front end where the window, the page and the headless run differ.
#include "services.h"

#include "hostfile.h"
#include "hostrun.h"
#include "settingtable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Adds no fields of its own: the methods look up hostRun() at each call, so the answers follow the
// run as it stands. Two guards are in use. Calls about the picture, the volumes and stored saves
// need frontEndOpen, while the judging calls and the question about threads need only a front end
// that is not null.
class RunServices final : public HostServices {
  public:
    int startLevel() const override { return hostRun().opts.level; }
    int framesShown() const override { return (int)hostRun().framesShown; }
    void traceLine(const std::string &json) override {
        if (!hostRun().route.watching())
            hostRun().outputs.traceLine(json);
    }
    void showingLevel(int level) override {
        HostRun &r = hostRun();
        // Kept before the front end is asked after, so that levelShown() answers in a run whose
        // front end is not open too.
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
        // Set first, because the front end may not be open: the caller then gets 100 for both
        // rather than whatever its variables held.
        music = effects = 100;
        if (hostRun().frontEndOpen)
            hostRun().frontEnd->soundVolumes(music, effects);
    }
    void setLeave(void (*leave)(void)) override { hostRun().leave = leave; }

    void setRouteCheck(bool (*hasRoute)(int level)) override {
        hostRun().route.setRouteCheck(hasRoute);
    }
    bool hasRoute(int level) const override { return hostRun().route.hasRoute(level); }
    void askToWatch() override { hostRun().route.ask(); }
    bool watchAsked() override {
        HostRun &r = hostRun();
        // The script is asked about the frame being built, one past those shown: with 41 frames
        // shown it is asked about frame 42. As an argument it is evaluated before takeAsked runs,
        // so the script is consulted on each call, whether or not the player asked too.
        return r.route.takeAsked(r.input.scriptAsksWatch(r.framesShown + 1));
    }
    bool beginWatch(const std::string &route, long first) override {
        return hostRun().route.begin(route, first);
    }
    bool watching() const override { return hostRun().route.watching(); }
    void endWatch() override { hostRun().route.end(); }

    std::string editWhat() const override { return hostRun().opts.editWhat; }
    bool saveLevel(const std::vector<uint8_t> &file, const std::string &path, bool data,
                   std::string &where, std::string &error) override {
        return stored(RunFiles::saveLevel(file, path, data, where, error));
    }
    bool folderHas(const std::string &name) const override {
        return RunFiles::folderHas(hostRun().opts.hostDir, name);
    }
    bool saveNewLevel(const std::vector<uint8_t> &file, const std::string &path, bool &taken,
                      std::string &error) override {
        return stored(RunFiles::saveNewLevel(file, path, taken, error));
    }
    bool judgeElsewhere(int nr, const std::vector<uint8_t> &file) override {
        HostRun &r = hostRun();
        // Without a front end the answer is false, the same as from one that has no judge, so the
        // caller needs no case of its own.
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
        const RunInput &in = hostRun().input;
        x = in.pointerX();
        y = in.pointerY();
        // Translates the host's button bits into the door's own, 1 for left and 2 for right; both
        // held give 3.
        buttons = (in.pointerButtons() & kPointerLeft ? 1u : 0u) |
                  (in.pointerButtons() & kPointerRight ? 2u : 0u);
        // A negative x means the pointer is off the picture. The three outputs have been written
        // by then all the same, so a caller must go by the result and not by the values.
        return x >= 0;
    }
    std::string takeTyped() override { return hostRun().input.takeTyped(); }
    bool setClipboard(const std::string &text) override {
        return hostRun().desk.setClipboard(hostRun().live(), text);
    }
    bool clipboard(std::string &text) override {
        return hostRun().desk.clipboard(hostRun().live(), text);
    }
    void holdFile(const std::string &name, const std::vector<uint8_t> &file) override {
        hostRun().files.hold(name, file);
    }
    void editingLevel(const std::string &code) override { hostRun().desk.editingLevel(code); }
    std::string editedLevel() const override { return hostRun().desk.editedLevel(); }
    void editingWith(char letter) override { hostRun().desk.editingWith(letter); }
    char editingPiece() const override { return hostRun().desk.editingPiece(); }
    std::string dataFolder() const override { return hostfile::dataDir(); }
    bool readFile(const std::string &path, size_t limit, std::vector<uint8_t> &data,
                  std::string &error, bool *missing) override;

  private:
    // Reached through hasFeature in the base class, which answers the switched features from its
    // own bits and passes only the others here.
    bool offers(Feature feature) const override {
        const HostRun &r = hostRun();
        switch (feature) {
        case Feature::Trace:
            return r.outputs.traceWanted();
        case Feature::Badge:
            return r.frontEndOpen && r.frontEnd->wantsBadge();
        case Feature::Editor:
            return r.opts.edit;
        case Feature::Threads:
            // A run without a front end counts as able to start threads; noThreads overrules
            // whatever the front end says.
            return !r.noThreads && (!r.frontEnd || r.frontEnd->threadsAvailable());
        case Feature::Repeatable:
            return r.opts.headless;
        default: // the features a player switches are the door's own
            return false;
        }
    }

    // A front end that keeps the data folder elsewhere (a browser's storage) stores it after
    // a save.
    static bool stored(bool saved) {
        // Takes the result of a finished save and hands it back unchanged, so it can wrap the
        // call. A failed save, or a new level whose file was already there, does not reach the
        // front end.
        if (saved && hostRun().frontEndOpen)
            hostRun().frontEnd->cardStored();
        return saved;
    }
};

bool RunServices::readFile(const std::string &path, size_t limit, std::vector<uint8_t> &data,
                           std::string &error, bool *missing) {
    std::string bytes;
    // Cleared before the read, so that it has a meaning after a success as well.
    if (missing)
        *missing = false;
    if (!hostfile::readRegular(path, limit, bytes, error)) {
        // A second look tells why the read failed. Only ENOENT counts as missing: a file over the
        // limit, or one behind a folder that may not be searched, leaves this false and the reason
        // in the error text. The access call must come first, since it sets the errno tested after
        // it.
        if (missing)
            *missing = access(path.c_str(), F_OK) != 0 && errno == ENOENT;
        return false;
    }
    // Reached only after a full read, so a failure leaves the caller's bytes as they were.
    data.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

void switchFeatures(const HostOptions &opts) {
    SettingValues given; // the defaults, under what the command line gives for this run
    // An option for this run such as colour-marks with "yes" turns the feature on here; without
    // one the table's "no" turns it off. The call below picks the overload that takes
    // SettingValues, not this function again.
    applyLayer(opts.forThisRun, given);
    switchFeatures(given);
}

HostServices &hostServices() {
    // Built at the first call and shared from then on. The switched features live in this one
    // object, so a change made by one caller is seen by the others.
    static RunServices services;
    return services;
}
