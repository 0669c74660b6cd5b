// The host's start-up code: reads the command line, chooses the backend and hands over to
// the console start-up, as the kit's start-up code does on the console.
#include "host/host.h"
#include "kit/kit_internal.h"

extern "C" void __crtmain(void);

int main(int argc, char **argv) {
    int rc = HOST_Start(argc, argv, makeSdlBackend);
    if (rc >= 0)
        return rc;
    __crtmain();
    return 0;
}
