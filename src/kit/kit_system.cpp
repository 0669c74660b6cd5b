// System services: the kit and its host, start, the two ways out, threads, files.
#include "kit_internal.h"

#include <cstring>
#include <string>
#include <system_error>
#include <thread>

KitState &kit() {
    static KitState state;
    return state;
}

void kitStart() {
    kitComposing = port().composeNextFrame();
}

void kitRecordCalls(bool on) {
    kitRecording = on;
}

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
    return std::strcmp(path, STM_IMMEDIATE_DEVICE) == 0 ? stmFd : -6;
}

s32 IOS_Ioctl(s32 fd, s32 ioctl, void *, s32, void *, s32) {
    KIT_CALL("IOS_Ioctl");
    if (fd == stmFd && ioctl == IOCTL_STM_HOTRESET)
        port().exit(0);
    return -4;
}

s32 IOS_Close(s32) {
    KIT_CALL("IOS_Close");
    return 0;
}

// The program loader's return stub: on the host, leaving to the loader ends the process.
static void hostLoaderStub(void) {
    KIT_CALL("LoaderStub");
    port().exit(0);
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

FILE *kit_fopen(const char *path, const char *mode) {
    static const char prefix[] = "host:";
    if (std::strncmp(path, prefix, sizeof prefix - 1) == 0) {
        return port().openHostFile(path + sizeof prefix - 1, mode);
    }
    return port().openFile(path, mode);
}
