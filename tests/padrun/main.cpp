// The desktop's game program with a game controller made of software plugged into it, for the
// tests where a controller meets the whole run: the window's front end as the game program has
// it, and SDL's virtual joystick (support/virtualpad.h) steered by a script. The game runs as
// it always does; the controller is changed just before the game reads its buttons of a frame.
//
//   QUENORA_PAD_SCRIPT=FILE QUENORA_PAD_LOG=FILE quenora_padrun GAME-OPTIONS...
//
// The script has a line for each change, FRAME then one of: plug (a new controller), unplug
// (the last one plugged), press BUTTON, release BUTTON, axis AXIS VALUE (on the last one
// plugged), with SDL's names of the buttons and axes; or tap KEY, a key of the keyboard pressed
// and let go before the game reads its buttons (SDL's key name). The log gets a line "FRAME rumble
// LOW HIGH" for each change of the rumble SDL asked of a controller, FRAME the one being built
// then.
#include "desktop/frontend.h"
#include "host/run.h"
#include "host/services.h"
#include "support/virtualpad.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern "C" void __crtmain(void);

namespace {

struct Change {
    int frame;
    std::string what, name;
    int value;
};

class ScriptedPadFrontEnd : public SdlFrontEnd {
  public:
    ScriptedPadFrontEnd(std::vector<Change> script, FILE *log)
        : script_(std::move(script)), log_(log) {}

    void poll(uint16_t &pad, uint32_t &wpad) override {
        const int frame = hostServices().framesShown() + 1;
        while (next_ < script_.size() && script_[next_].frame <= frame)
            change(script_[next_++]);
        SdlFrontEnd::poll(pad, wpad);
    }

    void close() override {
        pads_.clear(); // unplugged while SDL still runs
        SdlFrontEnd::close();
    }

  private:
    void change(const Change &c) {
        if (c.what == "plug") {
            auto pad = std::make_unique<support::VirtualPad>();
            std::string error;
            if (!pad->plug(error))
                fail("cannot plug in a virtual controller: " + error);
            pad->onRumble = [this](const support::VirtualPad::Rumble &r) {
                std::fprintf(log_, "%d rumble %d %d\n", hostServices().framesShown() + 1, r.low,
                             r.high);
                std::fflush(log_);
            };
            pads_.push_back(std::move(pad));
            return;
        }
        if (c.what == "tap") {
            const SDL_Keycode key = SDL_GetKeyFromName(c.name.c_str());
            if (key == SDLK_UNKNOWN)
                fail("no key '" + c.name + "'");
            for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
                SDL_Event e{};
                e.type = type;
                e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = key;
                e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
                SDL_PushEvent(&e);
            }
            return;
        }
        if (pads_.empty())
            fail("frame " + std::to_string(c.frame) + ": " + c.what + " with no controller");
        support::VirtualPad &pad = *pads_.back();
        if (c.what == "unplug") {
            pads_.pop_back();
        } else if (c.what == "press" || c.what == "release") {
            const SDL_GameControllerButton b =
                SDL_GameControllerGetButtonFromString(c.name.c_str());
            if (b == SDL_CONTROLLER_BUTTON_INVALID)
                fail("no controller button '" + c.name + "'");
            pad.button(b, c.what == "press");
        } else if (c.what == "axis") {
            const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(c.name.c_str());
            if (a == SDL_CONTROLLER_AXIS_INVALID)
                fail("no controller axis '" + c.name + "'");
            pad.axis(a, c.value);
        } else {
            fail("unknown change '" + c.what + "'");
        }
    }

    [[noreturn]] static void fail(const std::string &why) {
        std::fprintf(stderr, "quenora_padrun: %s\n", why.c_str());
        std::_Exit(3);
    }

    std::vector<Change> script_;
    size_t next_ = 0;
    FILE *log_;
    std::vector<std::unique_ptr<support::VirtualPad>> pads_;
};

std::vector<Change> readScript(const char *path) {
    std::vector<Change> script;
    std::ifstream in(path ? path : "");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Change c{0, "", "", 0};
        if (words >> c.frame >> c.what) {
            words >> c.name >> c.value;
            script.push_back(c);
        }
    }
    return script;
}

std::vector<Change> script;
FILE *rumbleLog = nullptr;

std::unique_ptr<FrontEnd> makeFrontEnd() {
    return std::make_unique<ScriptedPadFrontEnd>(script, rumbleLog);
}

} // namespace

int main(int argc, char **argv) {
    const char *log = std::getenv("QUENORA_PAD_LOG");
    script = readScript(std::getenv("QUENORA_PAD_SCRIPT"));
    rumbleLog = std::fopen(log ? log : "/dev/null", "w");
    if (script.empty() || !rumbleLog) {
        std::fprintf(stderr, "quenora_padrun: set QUENORA_PAD_SCRIPT to a script and "
                             "QUENORA_PAD_LOG to a log to write\n");
        return 2;
    }
    const int rc = HOST_Start(argc, argv, makeFrontEnd);
    if (rc >= 0)
        return rc;
    __crtmain();
    return 0;
}
