// Hooks for tests, tools and benchmarks that run the game in their own process: setting a run
// up, steering it, and reading what it shows and plays. The console layer cannot see this
// header.
#pragma once

#include "run.h"
#include "services.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Prepares a headless run for a test in this process (no window, no sound device).
void HOST_StartHeadlessForTest(int tv_mode = 0);

// Thrown by HOST_Exit instead of ending the process when a test set the run up in-process.
struct HostExit {
    int status;
};

// Recording of kit calls in order, for tests of start-up and shutdown order.
void HOST_RecordCalls(bool on);
const std::vector<std::string> &HOST_RecordedCalls(void);
void HOST_ClearRecordedCalls(void);

// The folder that names under "host:" open in (--host-dir); tests point it at their files.
void HOST_SetHostDir(const std::string &dir);

// Inserts a memory card (a folder) into slot 0 (A) or 1 (B), or takes it out with an empty
// folder name.
void HOST_SetCard(int slot, const std::string &dir, unsigned sectorSize = 8192);

// Sets the buttons of port 0 that every reading sees until the next displayed frame.
void HOST_SetTestButtons(unsigned pad, unsigned wpad);

// Takes the buttons of port 0 from SOURCE, asked once for every displayed frame as its buttons
// are read, instead of the controllers and the input script; an empty SOURCE gives them back.
// A driver in this process can so steer frames the game's own loops show (the title's too).
void HOST_SetButtonSource(std::function<unsigned()> source);

// Lets the audio DMA play COUNT sample frames at once, as the frame clock would, and appends
// them to PLAYED.
void HOST_PlayAudio(int count, std::vector<int16_t> *played);

// The picture on screen now (the frame buffer last handed to the video interface), as
// 0xFFRRGGBB pixels row by row. False before anything was shown.
bool HOST_ShownPicture(int &width, int &height, std::vector<uint32_t> &pixels);
