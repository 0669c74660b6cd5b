// The game's files as this test process sees them: a host folder for its names under "host:",
// and the built-in file table.
#pragma once

#include "support/tempdir.h"

#include <string>

namespace support {

// A fresh host folder for a headless run in this process: starts the kit headless (its
// options as new, NTSC) and has rom_open find the folder's files by their bare names. Names
// go back to the working folder at the end.
class HostDir : public TempDir {
  public:
    HostDir();
    ~HostDir();
};

// The bytes of a file as rom_open finds it (built in, else from the host folder); empty when
// there is none.
std::string builtinBytes(const std::string &name);

} // namespace support
