// The page's program: the browser's front end, then the console start-up, as on the desktop.
#include "frontend.h"
#include "host/run.h"

extern "C" void __crtmain(void);

int main(int argc, char **argv) {
    int rc = HOST_Start(argc, argv, makeBrowserFrontEnd);
    if (rc >= 0)
        return rc;
    __crtmain();
    return 0;
}
