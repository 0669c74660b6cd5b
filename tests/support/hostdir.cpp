/*
 * Points the host layer of this process at a temporary folder while a HostDir lives, and reads
 * whole files through rom_open in chunks.
 */
#include "support/hostdir.h"

#include "host/testing.h"
#include "res/rom.h"

namespace support {

HostDir::HostDir() {
    HOST_StartHeadlessForTest();
    HOST_SetHostDir(path());
}

// This runs before the TempDir base removes the folder, so the host has let go of it by then.
HostDir::~HostDir() {
    HOST_SetHostDir(".");
}

std::string builtinBytes(const std::string &name) {
    rom_stream_t *fd = rom_open(name.c_str(), "rb");
    if (!fd)
        return {};
    std::string bytes;
    char buf[4096];
    for (int r; (r = rom_read(fd, buf, sizeof buf)) > 0;)
        bytes.append(buf, (size_t)r);
    rom_close(fd);
    return bytes;
}

} // namespace support
