/*
 * Keeps a folder in IndexedDB and paces frames by the browser; without __EMSCRIPTEN__ the same
 * calls do nothing or return 0. Files live in Emscripten's in-memory file system, so a mount loads
 * them before it returns, and a write outlasts the page only once a store has finished. Mounting
 * and waiting for a frame suspend the C++ caller until a promise resolves, while a store runs on
 * after its call returns.
 */
#include "web.h"

#ifdef __EMSCRIPTEN__
#include "host/host.h"

#include <emscripten.h>

#include <cstdint>
#include <vector>

// clang-format off
EM_ASYNC_JS(void, webMount, (const char *dir), {
    const path = UTF8ToString(dir);
    let at = "";
    for (const part of path.split('/').filter(p => p)) {
        // FS.mkdir makes one level at a time: /a/b needs /a first.
        at += '/' + part;
        try { FS.mkdir(at); } catch (e) { /* there already */ }
    }
    FS.mount(IDBFS, {}, path);
    Module.quenoraCardDir = path;
    await new Promise(done => FS.syncfs(true, error => {
        if (error) console.warn('quenora: the saved games could not be loaded: ' + error);
        done();
    }));
});

// The two flags merge calls: three writes during one store lead to a single further store, and
// quenoraStored rises only when none is waiting.
EM_JS(void, webStore, (), {
    // One store at a time; a write during a store is stored after it.
    if (Module.quenoraStoring) { Module.quenoraStoreAgain = true; return; }
    Module.quenoraStoring = true;
    const store = () => FS.syncfs(false, error => {
        if (error) console.warn('quenora: the saved games could not be stored: ' + error);
        if (Module.quenoraStoreAgain) { Module.quenoraStoreAgain = false; store(); return; }
        Module.quenoraStoring = false;
        Module.quenoraStored = (Module.quenoraStored || 0) + 1;
    });
    store();
});

// A 640 x 480 picture in a 1500 x 1000 window at ratio 1 gives the smaller of 2.34 and 2.08, so 2;
// the result stops at 8.
EM_JS(int, webWholeMultiple, (int width, int height), {
    const ratio = window.devicePixelRatio || 1;
    const k = Math.floor(Math.min(window.innerWidth * ratio / width,
                                  window.innerHeight * ratio / height));
    return Math.max(1, Math.min(k, 8));
});

EM_ASYNC_JS(void, webNextFrame, (), {
    await new Promise(requestAnimationFrame);
});
// clang-format on

// In web/library.js: brings in the browser helpers SDL calls.
extern "C" void quenora_web_library();

void kitWebMountCard(const std::string &dir) {
    quenora_web_library();
    webMount(dir.c_str());
}

// For the page's tests: frames shown, and the picture on screen as 0xFFRRGGBB pixels.
static std::vector<uint32_t> webPicture;
static int webPictureWidth = 0, webPictureHeight = 0;

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_frames() {
    return HOST_FramesShown();
}

// Refills the shared vector and sizes, so read the sizes after this call and drop the earlier
// pointer, as the pixels may have moved.
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t *quenora_web_picture() {
    if (!HOST_ShownPicture(webPictureWidth, webPictureHeight, webPicture))
        return nullptr;
    return webPicture.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_picture_width() {
    return webPictureWidth;
}

extern "C" EMSCRIPTEN_KEEPALIVE int quenora_web_picture_height() {
    return webPictureHeight;
}

void kitWebCardStored() {
    webStore();
}

void kitWebNextAnimationFrame() {
    webNextFrame();
}

int kitWebWholeMultiple(int width, int height) {
    return webWholeMultiple(width, height);
}

double kitWebNow() {
    return emscripten_get_now();
}

#else

void kitWebMountCard(const std::string &) {}
void kitWebCardStored() {}
void kitWebNextAnimationFrame() {}
int kitWebWholeMultiple(int, int) {
    return 0;
}
double kitWebNow() {
    return 0;
}

#endif
