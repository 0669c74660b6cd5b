// The desktop program's start-up: reads the command line, chooses the front end and hands over
// to the console start-up, as the kit's start-up code does on the console.
#include "frontend.h"
#include "host/run.h"

extern "C" void __crtmain(void);

int main(int argc, char **argv) {
    int rc = HOST_Start(argc, argv, makeSdlFrontEnd);
    if (rc >= 0)
        return rc;
    __crtmain();
    return 0;
}
