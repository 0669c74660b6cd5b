// System services on the host: start, the two ways out, threads.
#include "host/host.h"
#include "host/hostfile.h"
#include "kit_internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

void SYS_PreMain(void) {
    KIT_CALL("SYS_PreMain");
}

s32 __IOS_ShutdownSubsystems(void) {
    KIT_CALL("__IOS_ShutdownSubsystems");
    return 0;
}

u32 kit_cpu_isr_disable(void) {
    KIT_CALL("_CPU_ISR_Disable");
    return 0;
}

// The system-state device: its reboot request ends the host process.
static const s32 stmFd = 3;

s32 IOS_Open(const char *path, u32) {
    KIT_CALL("IOS_Open");
    return std::strcmp(path, "/dev/stm/immediate") == 0 ? stmFd : -6;
}

s32 IOS_Ioctl(s32 fd, s32 ioctl, void *, s32, void *, s32) {
    KIT_CALL("IOS_Ioctl");
    if (fd == stmFd && ioctl == 0x2001)
        HOST_Exit(0);
    return -4;
}

s32 IOS_Close(s32) {
    KIT_CALL("IOS_Close");
    return 0;
}

void kitQuitLikeHome() {
    GX_Flush();
    AUDIO_StopDMA();
    AUDIO_RegisterDMACallback(nullptr);
    WPAD_Shutdown();
    __IOS_ShutdownSubsystems();
    kit_cpu_isr_disable();
    s32 fd = IOS_Open("/dev/stm/immediate", 0);
    IOS_Ioctl(fd, 0x2001, nullptr, 0, nullptr, 0);
    HOST_Exit(0); // not reached: the reboot request ends the run
}

// The program loader's return stub: on the host, leaving to the loader ends the process.
static void hostLoaderStub(void) {
    KIT_CALL("LoaderStub");
    HOST_Exit(0);
}
const loader_stub_t LOADER_RETURN_STUB = hostLoaderStub;

s32 LWP_CreateThread(lwp_t *thread, void *(*entry)(void *), void *arg, void *, u32, u8) {
    KIT_CALL("LWP_CreateThread");
    // The game tells its threads' ends through its own state; none is joined.
    try {
        std::thread t(entry, arg);
        *thread = (lwp_t)(uintptr_t)t.native_handle();
        t.detach();
    } catch (const std::system_error &) {
        return -1;
    }
    return 0;
}

// The standard open of a host system also opens folders, FIFOs and devices; the console's
// devices open files only. A folder would read as an empty file, a FIFO hang the game and a
// device read without end, so only regular files open.
static FILE *openFile(const char *path, const char *mode) {
    int flags;
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    int fd = hostfile::openRegular(path, flags);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, mode);
    if (!f)
        close(fd);
    return f;
}

FILE *kit_fopen(const char *path, const char *mode) {
    static const char prefix[] = "host:";
    if (std::strncmp(path, prefix, sizeof prefix - 1) == 0) {
        std::string full = kit().opts.hostDir + "/" + (path + sizeof prefix - 1);
        return openFile(full.c_str(), mode);
    }
    return openFile(path, mode);
}
