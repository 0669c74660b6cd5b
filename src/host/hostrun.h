// The host run's state, shared by the units of the host room that answer the kit (run.cpp) and
// the game's side (services.cpp). Not for other rooms: they see run.h, frontend.h and services.h.
#pragma once

#include "cardstore.h"
#include "frontend.h"
#include "inputscript.h"
#include "options.h"
#include "run.h"
#include "wavfile.h"

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class HostRun : public KitPort {
  public:
    HostOptions opts;
    std::unique_ptr<FrontEnd> frontEnd;
    bool frontEndOpen = false;
    bool testMode = false;
    bool scripted = false;
    InputScript script;
    InputRecorder recorder;
    FILE *trace = nullptr;
    WavFile soundFile; // --audio-out
    long framesShown = 0;
    int levelShown = -1; // HostServices::showingLevel
    // Buttons of the frame being built, as the input record keeps them.
    bool inputSampled = false;
    uint16_t recordedPad = 0;
    uint32_t recordedWpad = 0;
    // The window's buttons of the frame being built, and those of a frame the game did not read,
    // which its next reading gets too: a key tapped between two of the game's readings (the
    // window keeps such a tap for one reading) is then seen once, at most a frame late, instead
    // of going with a frame nobody read.
    uint16_t livePad = 0, carriedPad = 0;
    uint32_t liveWpad = 0, carriedWpad = 0;
    // The mouse over the picture in the frame being built (-1 outside), its buttons, and what
    // was typed for it (the level editor's).
    int pointerX = -1, pointerY = -1;
    uint32_t pointerButtons = 0;
    std::string typed;
    std::string clipboard;                  // a run without a window's clipboard keeps its own
    std::string editedLevel;                // HostServices::editingLevel
    char editingPiece = 0;                  // HostServices::editingWith
    bool windowClosed = false;              // the player closed the window (or the script says so)
    int framesSinceClose = 0;               // frames shown since the window was closed
    std::function<unsigned()> buttonSource; // HOST_SetButtonSource
    std::mutex callsLock;                   // the audio interrupt records calls on its own thread
    std::vector<std::string> calls;
    void (*leave)(void) = nullptr;    // HostServices::setLeave
    void (*waitWork)(void) = nullptr; // HostServices::setWaitWork
    bool cardsChosen = false;
    std::bitset<8> switched; // the features a player switches (HostServices::setFeature)
    bool noThreads = false;  // HOST_StartJudging in a program without threads
    // Watching a level's route: the game's check for routes, the player's asking (kept in the
    // record on the frame the game saw it), and the route while it plays.
    bool (*hasRoute)(int) = nullptr;
    bool watchAsked = false;
    bool watchRecorded = false;
    bool watching = false;
    bool watchStopped = false;   // the player pressed START while it played
    bool startStillHeld = false; // ... and START presses nothing until it is let go
    InputScript route;
    long routeFrame = 0; // the route's frame whose buttons the frame being built holds
    std::unique_ptr<FolderCardStore> cards[2];
    // Level files the run holds in memory by name (a level code's), read before any folder's.
    std::map<std::string, std::vector<uint8_t>> heldLevels;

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
        soundFile.add(samples, count);
    }
    KitCardStore *card(s32 slot) override;
    FILE *openHostFile(const char *name, const char *mode) override;
    FILE *openFile(const char *path, const char *mode) override;
    [[noreturn]] void exit(int status) override { HOST_Exit(status); }
    void recordCall(const char *name) override {
        std::lock_guard<std::mutex> guard(callsLock);
        calls.emplace_back(name);
    }

    void setCard(int slot, const std::string &dir, unsigned sectorSize);
    void openOutputs();
};

HostRun &hostRun();

// Switches the features a player switches as the command line asks (services.cpp).
void switchFeatures(const HostOptions &opts);

// The card folder: --card-dir, else the data folder.
std::string cardFolder(const HostOptions &opts);
