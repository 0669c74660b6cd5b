// The host run: the kit's host (KitPort), made of units of their own, each with its own state:
// the input (RunInput) and the watched route (RoutePlayer), the outputs (RunOutputs), the files
// (RunFiles) and the editor's desk (EditorDesk). What is left here is what they share: the
// options, the front end, the frames shown and the ways out. There is one, for the whole of the
// process (hostRun); run.cpp answers the kit, services.cpp the game's side. Not for other
// rooms: they see run.h, frontend.h and services.h.
#pragma once

#include "editordesk.h"
#include "frontend.h"
#include "options.h"
#include "routeplayer.h"
#include "run.h"
#include "runfiles.h"
#include "runinput.h"
#include "runoutputs.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class HostRun : public KitPort {
  public:
    HostOptions opts;
    std::unique_ptr<FrontEnd> frontEnd;
    bool frontEndOpen = false;
    bool testMode = false;  // HOST_StartHeadlessForTest: the exit throws HostExit
    bool noThreads = false; // HOST_StartJudging in a program without threads
    long framesShown = 0;
    int levelShown = -1;              // HostServices::showingLevel
    void (*leave)(void) = nullptr;    // HostServices::setLeave
    void (*waitWork)(void) = nullptr; // HostServices::setWaitWork
    RunInput input;
    RoutePlayer route;
    RunOutputs outputs;
    RunFiles files{[this] {
        if (frontEnd)
            frontEnd->cardStored();
    }};
    EditorDesk desk;

    // The front end once its picture's output is open, else null.
    FrontEnd *live() const { return frontEndOpen ? frontEnd.get() : nullptr; }

    // KitPort
    u32 tvMode() const override { return (u32)opts.tv; }
    void openVideo(int width, int height) override;
    void present(const KitPicture *shown) override;
    void frameShown(KitPicture *shown, bool gameRead) override;
    bool composeNextFrame() const override {
        return frontEnd ? frontEnd->composesFrame(framesShown + 1) : true;
    }
    void buttons(uint16_t &pad, uint32_t &wpad) override;
    void rumble(bool on) override {
        if (frontEndOpen)
            frontEnd->rumble(on);
    }
    bool openSoundDevice(int rate, void (*pull)(int16_t *, int), std::string &error) override {
        error.clear();
        return frontEnd && frontEnd->openAudio(rate, pull, error);
    }
    bool soundHeard() const override { return frontEnd && frontEnd->soundHeard(); }
    void soundPlayed(const int16_t *samples, size_t count) override {
        outputs.soundPlayed(samples, count);
    }
    KitCardStore *card(s32 slot) override;
    FILE *openHostFile(const char *name, const char *mode) override {
        return files.openHostFile(opts.hostDir, name, mode);
    }
    FILE *openFile(const char *path, const char *mode) override {
        return RunFiles::openFile(path, mode);
    }
    [[noreturn]] void exit(int status) override { HOST_Exit(status); }
    void recordCall(const char *name) override { outputs.recordCall(name); }
};

HostRun &hostRun();

// Switches the features a player switches as the command line asks (services.cpp).
void switchFeatures(const HostOptions &opts);

// The card folder: --card-dir, else the data folder.
std::string cardFolder(const HostOptions &opts);
