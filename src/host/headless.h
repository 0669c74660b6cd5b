// The headless front end and every rule that makes a headless run differ from a window's.
#pragma once

#include "frontend.h"

#include <memory>

// A front end with no window, no sound device and no waiting, for runs driven by an input script
// or a test in this process (FORTEST). OPTS are the run's, read as they are at each question.
std::unique_ptr<FrontEnd> makeHeadlessFrontEnd(const HostOptions &opts, bool forTest);

// The rules a headless run adds to the command line once every option is read: --audio-out only
// with --headless, and --frames or --input to know when to stop. False with a one-line message in
// ERR.
bool checkHeadlessOptions(const HostOptions &opts, std::string &err);
