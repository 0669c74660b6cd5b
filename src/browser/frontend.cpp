// The browser's front end: the desktop's, drawn on the page's canvas at whole multiples of the
// picture that fit the canvas's box in device pixels, paced by the browser's animation frames, with
// the memory card's folder and the settings file's folder kept in the browser's storage
// (IndexedDB). The page's buttons do the window's actions (page.h); a changed setting is stored at
// once, as a page is seldom closed.
#include "frontend.h"

#include "desktop/frontend.h"
#include "host/services.h"
#include "page.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>

namespace {

// clang-format off
// Keeps the folder DIR in the browser's storage, and loads what it holds now; WHAT names it in
// a warning. A folder inside one kept already is kept with it.
EM_ASYNC_JS(void, webMount, (const char *dir, const char *what), {
    const path = UTF8ToString(dir);
    let at = "";
    for (const part of path.split('/').filter(p => p)) {
        at += '/' + part;
        try { FS.mkdir(at); } catch (e) { /* there already */ }
    }
    if (FS.lookupPath(path).node.mount.type === IDBFS) return; // kept with its parent
    const mount = FS.mount(IDBFS, {}, path).mount;
    // Only this folder is loaded: another one kept already may hold writes not yet stored.
    await new Promise(done => IDBFS.syncfs(mount, true, error => {
        if (error) console.warn('quenora: the ' + UTF8ToString(what) + ' could not be loaded: ' + error);
        done();
    }));
});

EM_JS(void, webStore, (), {
    // Every kept folder, one store at a time; a write during a store is stored after it.
    if (Module.quenoraStoring) { Module.quenoraStoreAgain = true; return; }
    Module.quenoraStoring = true;
    const store = () => FS.syncfs(false, error => {
        if (error) console.warn('quenora: the saved games or settings could not be stored: ' + error);
        if (Module.quenoraStoreAgain) { Module.quenoraStoreAgain = false; store(); return; }
        Module.quenoraStoring = false;
        Module.quenoraStored = (Module.quenoraStored || 0) + 1;
    });
    store();
});

// The canvas's box on the page (its CSS size, which the page sets) in device pixels, rounded
// down: the most pixels the canvas may hold without the browser drawing more than it shows.
EM_JS(void, webCanvasBox, (int *width, int *height), {
    const ratio = window.devicePixelRatio || 1;
    const box = Module.canvas.getBoundingClientRect();
    HEAP32[width >> 2] = Math.floor(box.width * ratio + 0.001);
    HEAP32[height >> 2] = Math.floor(box.height * ratio + 0.001);
});

EM_ASYNC_JS(void, webNextFrame, (), {
    await new Promise(requestAnimationFrame);
});

// The program has ended with STATUS: the page says so and starts it again, once what it keeps
// is stored.
EM_JS(void, webEnded, (int status), {
    if (Module.quenoraEnded) Module.quenoraEnded(status);
});

// Copies TEXT to the system's clipboard where the page may, else shows it in the page's box for
// the player to copy: 1 when shown there.
EM_JS(int, webCopy, (const char *text), {
    return Module.quenoraCopy && !Module.quenoraCopy(UTF8ToString(text)) ? 1 : 0;
});

// Asks the page for the clipboard's text: its box takes the player's paste, or the clipboard
// is read where the page may; either comes as a paste (webPasted).
EM_JS(void, webAskPaste, (), {
    if (Module.quenoraAskPaste) Module.quenoraAskPaste();
});

// The bytes of the text the player pasted on the page since the last call (Ctrl+V in the
// canvas, or into the page's box), in UTF-8, or -1 for none; webTakePasted copies them out. The
// page keeps the text itself: a call into the game from the page's event would write the text
// on the game's stack while the game waits for the next frame with its frames on it.
EM_JS(int, webPasted, (), {
    if (typeof Module.quenoraPasted !== 'string') return -1;
    Module.quenoraPastedBytes = new TextEncoder().encode(Module.quenoraPasted);
    Module.quenoraPasted = null;
    return Module.quenoraPastedBytes.length;
});
EM_JS(void, webTakePasted, (char *to), {
    HEAPU8.set(Module.quenoraPastedBytes, to);
    Module.quenoraPastedBytes = null;
});

// The verdict workers (quenora_verdict.js, the solver alone): a judge that judges the level file
// BYTES as level NR, and a helper that measures half the forgiveness of a route found, the page
// handing each what the other has for it; the workers before, still at an older level, are
// ended. Their answers are kept in Module.quenoraVerdict for webJudged and the page's tests; a
// worker that cannot start or fails gives a verdict line saying so instead of searching for ever.
EM_JS(void, webJudge, (int nr, const uint8_t *bytes, int size), {
    (Module.quenoraJudges || []).forEach(w => w.terminate());
    const judge = new Worker('quenora_verdict.js'), helper = new Worker('quenora_verdict.js');
    const workers = Module.quenoraJudges = [judge, helper];
    const file = HEAPU8.slice(bytes, bytes + size);
    const verdict = Module.quenoraVerdict = { nr: nr, states: 0, seconds: 0, line: null, route: "",
                                              told: false, began: performance.now() };
    const ours = () => Module.quenoraJudges === workers;
    const end = (answer) => {
        if (!ours()) return;
        Object.assign(verdict, answer, { ended: performance.now() });
        workers.forEach(w => w.terminate());
        Module.quenoraJudges = null;
    };
    judge.onmessage = (e) => {
        if (!ours()) return;
        if (typeof e.data.line === 'string') end(e.data);
        else if (e.data.help) helper.postMessage({ help: Object.assign({ nr: nr, file: file }, e.data.help) });
        else Object.assign(verdict, e.data);
    };
    helper.onmessage = (e) => { if (ours()) judge.postMessage(e.data); };
    workers.forEach(w => { w.onerror = (e) => {
        e.preventDefault();
        end({ line: 'not decided yet: the page could not judge it (' + (e.message || 'its worker did not start') + ')', route: "" });
    }; });
    judge.postMessage({ nr: nr, file: file, helped: true });
});
EM_JS(void, webStopJudging, (), {
    (Module.quenoraJudges || []).forEach(w => w.terminate());
    Module.quenoraJudges = null;
    Module.quenoraVerdict = null;
});
// How far the worker has got (states searched and seconds into PROGRESS); once its verdict is
// in, its line and route as one text, the line first, for webTakeJudged to copy out: their
// bytes in UTF-8, told once. -1 while searching.
EM_JS(int, webJudged, (double *progress), {
    const verdict = Module.quenoraVerdict;
    if (!verdict) return -1;
    HEAPF64[progress >> 3] = verdict.states;
    HEAPF64[(progress >> 3) + 1] = verdict.seconds;
    if (verdict.line === null || verdict.told) return -1;
    verdict.told = true;
    Module.quenoraJudgedBytes = new TextEncoder().encode(verdict.line + '\n' + verdict.route);
    return Module.quenoraJudgedBytes.length;
});
EM_JS(void, webTakeJudged, (char *to), {
    HEAPU8.set(Module.quenoraJudgedBytes, to);
    Module.quenoraJudgedBytes = null;
});

// The touch controls on the page (web/shell.html's #pad): the console pad's bit of each of its
// buttons, by the settings file's action names, so the page holds no button values of its own.
EM_JS(void, webPadButton, (const char *name, int bit), {
    (Module.quenoraPadBits = Module.quenoraPadBits || {})[UTF8ToString(name)] = bit;
});
// What the touch controls pressed since the last call: the buttons held, with those pressed and
// let go meanwhile, and webPictureTapped when the picture was tapped or clicked.
EM_JS(int, webTouchTaken, (), {
    const t = Module.quenoraTouch;
    if (!t) return 0;
    const got = t.held | t.pressed | (t.tapped ? 0x10000 : 0);
    t.pressed = 0;
    t.tapped = false;
    return got;
});
constexpr int webPictureTapped = 0x10000;

// A short buzz of the phone, where the browser has one, for the controller's rumble.
EM_JS(void, webVibrate, (int ms), {
    if (navigator.vibrate) navigator.vibrate(ms);
});

// Where the page and its tests find the card and the settings file.
EM_JS(void, webShowFolders, (const char *card, const char *settings), {
    if (card) Module.quenoraCardDir = UTF8ToString(card);
    if (settings) Module.quenoraSettingsFile = UTF8ToString(settings);
});
// clang-format on

// In web/library.js: brings in the browser helpers SDL calls.
extern "C" void quenora_web_library();

class BrowserFrontEnd : public SdlFrontEnd {
  public:
    // The page's time is the browser's: its tests step the page's own clock, not this one.
    BrowserFrontEnd() : SdlFrontEnd(makeRealClock()) {}
    void useCardFolder(const std::string &dir) override {
        quenora_web_library();
        webMount(dir.c_str(), "saved games");
        webShowFolders(dir.c_str(), nullptr);
    }
    void cardStored() override { webStore(); }
    // The page outlives the program, which would leave it black and deaf with an uncaught exit
    // in its console: the last writes are stored, the page is told, and the program waits
    // there for the page to start it again.
    void ended(int status) override {
        webStore();
        webEnded(status);
        for (;;)
            webNextFrame();
    }
    // The clipboard is the page's: a Ctrl+V in the canvas or the page's box hands its text over
    // as a paste, typed as the Ctrl+V it was; without one the page is asked for the clipboard.
    Clip setClipboard(const std::string &text) override {
        return webCopy(text.c_str()) ? Clip::Shown : Clip::Done;
    }
    Clip clipboard(std::string &text) override {
        if (pasteCame_) {
            pasteCame_ = false;
            text.swap(pasted_);
            pasted_.clear();
            return Clip::Done;
        }
        webAskPaste();
        return Clip::Shown;
    }
    std::string takeTyped() override {
        std::string typed = SdlFrontEnd::takeTyped() + pageTakeEditorKeys();
        const int bytes = webPasted();
        if (bytes >= 0) {
            pasted_.assign((size_t)bytes, '\0');
            if (bytes > 0)
                webTakePasted(&pasted_[0]);
            pasteCame_ = true;
            typed += '\x16'; // Ctrl+V
        }
        return typed;
    }

    // The page is built without WebAssembly's threads: the editor's verdict is the worker's.
    bool threadsAvailable() const override { return false; }
    bool judgeElsewhere(int nr, const std::vector<uint8_t> &file) override {
        webJudge(nr, file.data(), (int)file.size());
        return true;
    }
    void stopJudgingElsewhere() override { webStopJudging(); }
    bool judgedElsewhere(JudgedElsewhere &news) override {
        double progress[2] = {0, 0};
        const int bytes = webJudged(progress);
        news.statesSearched = (long)progress[0];
        news.seconds = progress[1];
        news.done = bytes >= 0;
        if (news.done) {
            std::string text((size_t)bytes, '\0');
            if (bytes > 0)
                webTakeJudged(&text[0]);
            const size_t end = text.find('\n');
            news.line = text.substr(0, end);
            news.route = end == std::string::npos ? "" : text.substr(end + 1);
        }
        return true;
    }

    bool open(const HostOptions &opts, int width, int height, int fps,
              std::string &error) override {
        // The window's size is the canvas's in pixels (fitWindow), not in the page's points.
        SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "1");
        if (!SdlFrontEnd::open(opts, width, height, fps, error))
            return false;
        pageShowSettings(inForce());
        editing_ = opts.edit;
        for (Action a :
             {Action::Left, Action::Right, Action::Up, Action::Down, Action::A, Action::Start})
            webPadButton(actionInfo(a).name, actionInfo(a).pad);
        return true;
    }

    void showingLevel(int level) override {
        SdlFrontEnd::showingLevel(level);
        level_ = level;
    }

    // The ball's explosion buzzes the phone a moment (the rumble setting allowing), as it
    // rumbles a controller.
    void rumble(bool on) override {
        SdlFrontEnd::rumble(on);
        if (on && rumbleOn())
            webVibrate(vibrateMs);
    }

    // The browser takes a good part of a second to make the page's sound output, and plays
    // nothing through it before the player touches the page: it is made once the game's first
    // frame has been shown (the page's first picture), instead of holding that frame back. Until
    // then the sound stands still, as it does until that first touch.
    bool openAudio(int rate, void (*pull)(int16_t *, int), std::string &) override {
        audioRate_ = rate;
        audioPull_ = pull;
        return true;
    }
    void closeAudio() override {
        audioPull_ = nullptr;
        SdlFrontEnd::closeAudio();
    }

    void present(const KitPicture &picture) override {
        doPageActions();
        SdlFrontEnd::present(picture);
        if (audioPull_ && hostServices().framesShown() > 0) {
            std::string error;
            if (!SdlFrontEnd::openAudio(audioRate_, audioPull_, error))
                std::fprintf(stderr, "quenora: %s\n", error.c_str());
            audioPull_ = nullptr;
        }
        if (settingsChanged_) {
            settingsChanged_ = false;
            saveSettings();
            pageShowSettings(inForce());
        }
    }

    // The page draws on its animation frames: wait for them until the frame's time has come,
    // whatever the display's rate, and never run two frames without letting the browser draw.
    // A hidden page gets no animation frames and so stands still, which is its pause.
    void waitVsync(void (*work)(void)) override {
        holdWhileCardShows();
        const double period = 1000.0 / framesPerSecond(), slack = period / 4;
        double now = nowMs();
        if (now > nextFrame_ + 100)
            nextFrame_ = now; // far behind (the page was hidden): start afresh
        if (now < nextFrame_ - slack || ++framesUnyielded_ >= 2) {
            do {
                webNextFrame();
                if (work)
                    work(); // the sound's blocks, between animation frames too
            } while (nowMs() < nextFrame_ - slack);
            framesUnyielded_ = 0;
        }
        nextFrame_ += period;
    }

  protected:
    // The front end's clock in milliseconds, as the frames' arithmetic counts.
    double nowMs() { return (double)clock().now() / 1e6; }

    // The touch controls' buttons, and those the editor's touch bar presses for one reading, as
    // a key tapped between two; a tap or a click on the picture is A where the game asks for a
    // key, on the title and its credits (outside the editor, whose mouse it is); in play it does
    // nothing.
    uint16_t extraButtons() override {
        const int got = webTouchTaken();
        uint16_t pad = (uint16_t)(got & 0xFFFF) | pageTakeEditorButtons();
        if ((got & webPictureTapped) && level_ < 0 && !editing_)
            pad |= actionInfo(Action::A).pad;
        return pad;
    }

    // The page goes on drawing while the game stands still.
    void waitForEvents() override { webNextFrame(); }

    // The page is the display.
    bool displayExpected() const override { return true; }

    void useSettingsFile(const std::string &path) override {
        const std::string dir = path.substr(0, path.find_last_of('/'));
        if (!dir.empty())
            webMount(dir.c_str(), "settings");
        webShowFolders(nullptr, path.c_str());
    }
    // The page's size and fullscreen are the browser's (the settings' table says which).
    bool keepsSetting(const std::string &name) const override {
        const SettingInfo *setting = findSetting(name);
        return !setting || setting->pageKeeps;
    }
    // Written once a frame at most, after the frame's events.
    void settingChanged() override { settingsChanged_ = true; }
    void settingsWritten() override { webStore(); }

    // The canvas holds the largest whole multiple of the picture, twice at most, that fits its
    // box on the page in device pixels, and the page scales it the rest of the way; in a box
    // smaller than the picture, the box's pixels at the picture's exact shape, which the page's
    // box then takes. So the browser never draws more pixels than the screen shows, and each
    // frame, one step of the game, stays within its time: a browser drawing without a graphics
    // card keeps 60 frames a second on two cores at twice the picture (1.2 million pixels), and
    // falls under 40 at three times (2.8 million).
    void fitWindow(int width, int height) override {
        int boxW = 0, boxH = 0;
        webCanvasBox(&boxW, &boxH);
        int whole = std::min(std::min(boxW / width, boxH / height), mostWhole), w = width * whole,
            h = height * whole;
        if (whole < 1) {
            const int unit = std::gcd(width, height),
                      steps = std::max(1, std::min(boxW * unit / width, boxH * unit / height));
            w = width / unit * steps;
            h = height / unit * steps;
        }
        int shownW = 0, shownH = 0;
        window_.size(shownW, shownH);
        if (shownW != w || shownH != h)
            window_.resize(w, h);
    }

  private:
    static constexpr int mostWhole = 2;
    // The phone's buzz for the ball's explosion: long enough to feel, short of the explosion.
    static constexpr int vibrateMs = 150;

    // What the page's buttons asked for since the last frame, as their keys would.
    void doPageActions() {
        for (Action a : pageTakeActions())
            act(a);
        // A flag setting the page sets goes by its key's toggle, when it differs.
        for (const auto &asked : pageTakeSettings())
            for (int i = 0; i < actionCount; i++) {
                const ActionInfo &row = actionInfo((Action)i);
                if (row.toggles && asked.first == row.toggles &&
                    (asked.second != 0) != (findSetting(row.toggles)->get(inForce()) != 0))
                    act((Action)i);
            }
    }

    int audioRate_ = 0;
    void (*audioPull_)(int16_t *, int) = nullptr; // the sound output still to make
    double nextFrame_ = 0;                        // the front end's clock, in milliseconds
    int framesUnyielded_ = 0;
    bool settingsChanged_ = false;
    std::string pasted_; // the page's paste, for the next clipboard()
    bool pasteCame_ = false;
    int level_ = -1; // the level the game shows, -1 for none (the title, the editor)
    bool editing_ = false;
};

} // namespace

std::unique_ptr<FrontEnd> makeBrowserFrontEnd() {
    return std::make_unique<BrowserFrontEnd>();
}
