// Host-only services of the kit: what the desktop and headless runs add around the console
// calls (command line, replays, trace, screenshots). The console layer passes the start
// level and the frame trace on to the game; tests reach them to set up a run in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Backend;
// Makes the backend of a run with a window; the game program passes the SDL2 one, so that
// nothing else links SDL2.
using WindowBackendMaker = std::unique_ptr<Backend> (*)();

// Start-up of the host run: parses the command line, chooses the backend. Returns -1 to go
// on, or an exit status (0 for --help/--version, 2 for a bad option) to leave with at once.
int HOST_Start(int argc, char **argv, WindowBackendMaker windowBackend);

// Prepares a headless run for a test in this process (no window, no sound device).
void HOST_StartHeadlessForTest(int tv_mode = 0);

// Displayed frames so far (the flip of frame k makes this k).
int HOST_FramesShown(void);

// True when a frame trace was asked for; HOST_TraceLine writes one line of it.
bool HOST_TraceWanted(void);
void HOST_TraceLine(const std::string &json);

// Recording of kit calls in order, for tests of start-up and shutdown order.
void HOST_RecordCalls(bool on);
const std::vector<std::string> &HOST_RecordedCalls(void);
void HOST_ClearRecordedCalls(void);

// The folder that names under "host:" open in (--host-dir); tests point it at their files.
void HOST_SetHostDir(const std::string &dir);

// The level to start on (--level N), or 0.
int HOST_StartLevel(void);

// Ends the process with the given status after writing every output of the run
// (trace, input record, screenshots).
[[noreturn]] void HOST_Exit(int status);

// Thrown by HOST_Exit instead of ending the process when a test set the run up in-process.
struct HostExit {
    int status;
};

// Inserts a memory card (a folder) into slot 0 (A) or 1 (B), or takes it out with an empty
// folder name.
void HOST_SetCard(int slot, const std::string &dir, unsigned sectorSize = 8192);

// Sets the buttons of port 0 that every reading sees until the next displayed frame (tests).
void HOST_SetTestButtons(unsigned pad, unsigned wpad);

// Takes the buttons of port 0 from SOURCE, asked once for every displayed frame as its buttons
// are read, instead of the controllers and the input script; an empty SOURCE gives them back.
// A driver in this process can so steer frames the game's own loops show (the title's too).
void HOST_SetButtonSource(std::function<unsigned()> source);

// Lets the audio DMA play COUNT sample frames at once, as the frame clock would, and appends
// them to PLAYED (tests).
void HOST_PlayAudio(int count, std::vector<int16_t> *played);

// The picture on screen now (the frame buffer last handed to the video interface), as
// 0xFFRRGGBB pixels row by row. False before anything was shown.
bool HOST_ShownPicture(int &width, int &height, std::vector<uint32_t> &pixels);
