#include "window.h"

#include "windowicon.h"

#include <algorithm>

namespace {

// The smallest window: half the console picture.
const int minWindowWidth = 320, minWindowHeight = 240;

} // namespace

bool GameWindow::open(int width, int height, int scale, bool full, const Settings &settings,
                      std::string &error) {
    int w = width, h = height;
    SDL_DisplayMode dm;
    if (scale > 0) {
        w = width * scale;
        h = height * scale;
    } else if (settings.windowWidth > 0) {
        w = settings.windowWidth;
        h = settings.windowHeight;
    } else if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
        // The largest whole multiple that leaves a tenth of the desktop free.
        int multiple = 1;
        while ((multiple + 1) * width <= dm.w * 9 / 10 && (multiple + 1) * height <= dm.h * 9 / 10)
            multiple++;
        w = width * multiple;
        h = height * multiple;
    }
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (settings.windowPlaced && onSomeDisplay(settings.windowX, settings.windowY, w, h)) {
        x = settings.windowX;
        y = settings.windowY;
    }
    // Made hidden and shown once its least size is set, so that the window manager has
    // that size from the start.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN |
                   (full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow("Quenora", x, y, w, h, flags);
    if (!window_) {
        error = std::string("cannot open a window (") + SDL_GetError() +
                "): run with --headless, or under xvfb-run for a virtual display";
        SDL_Quit();
        return false;
    }
    createdW_ = windowedW_ = w;
    createdH_ = windowedH_ = h;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_Quit();
        return false;
    }
    // After the renderer, which may make the window anew for its drawing.
    SDL_SetWindowMinimumSize(window_, minWindowWidth, minWindowHeight);
    // The application icon in the title bar and the task switcher; SDL copies the pixels.
    int iconWidth = 0, iconHeight = 0;
    std::vector<uint32_t> iconPixels;
    if (kitWindowIcon(iconWidth, iconHeight, iconPixels)) {
        if (SDL_Surface *icon =
                SDL_CreateRGBSurfaceWithFormatFrom(iconPixels.data(), iconWidth, iconHeight, 32,
                                                   iconWidth * 4, SDL_PIXELFORMAT_ARGB8888)) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    SDL_ShowWindow(window_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) {
        error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
        return false;
    }
    return true;
}

bool GameWindow::onSomeDisplay(int x, int y, int w, int h) {
    SDL_Rect win{x, y, w, h};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
        SDL_Rect b, cut;
        // Enough of the window on the display to take hold of its title bar.
        if (SDL_GetDisplayBounds(i, &b) == 0 && SDL_IntersectRect(&win, &b, &cut) && cut.w >= 64 &&
            cut.h >= 32)
            return true;
    }
    return false;
}

bool GameWindow::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void GameWindow::toggleFullscreen() {
    noteWindowed();
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void GameWindow::noteWindowed() {
    if (fullscreen() ||
        (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
        return;
    SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    // A window made smaller than the least it asks for (a window manager may allow it)
    // comes back at that least.
    windowedW_ = std::max(windowedW_, minWindowWidth);
    windowedH_ = std::max(windowedH_, minWindowHeight);
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    // The position read is the picture's; a window is placed by its frame, title bar
    // and all, so the frame's corner is kept, or each run would move down by a title bar.
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
        windowedX_ -= left;
        windowedY_ -= top;
    }
    placeKnown_ = true;
}

void GameWindow::remember(Settings &settings, std::vector<std::string> &changed) const {
    auto mark = [&changed](const char *name) {
        if (std::find(changed.begin(), changed.end(), name) == changed.end())
            changed.push_back(name);
    };
    // The window comes back where and as large as it was.
    if (windowedW_ != createdW_ || windowedH_ != createdH_) {
        settings.windowWidth = windowedW_;
        settings.windowHeight = windowedH_;
        mark("window");
    }
    if (placeKnown_ && (!settings.windowPlaced || windowedX_ != settings.windowX ||
                        windowedY_ != settings.windowY)) {
        settings.windowPlaced = true;
        settings.windowX = windowedX_;
        settings.windowY = windowedY_;
        mark("window-position");
    }
}

void GameWindow::resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
}

void GameWindow::size(int &width, int &height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void GameWindow::close() {
    if (upscaled_)
        SDL_DestroyTexture(upscaled_);
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    upscaled_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

bool GameWindow::toPicture(int wx, int wy, int &px, int &py) const {
    px = py = -1;
    if (!renderer_ || drawnAt_.w <= 0 || drawnAt_.h <= 0)
        return false;
    // Mouse events count the window's points; a high-density screen has more pixels.
    int outW = 0, outH = 0, winW = 0, winH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_GetWindowSize(window_, &winW, &winH);
    const long ox = winW > 0 ? (long)wx * outW / winW : wx;
    const long oy = winH > 0 ? (long)wy * outH / winH : wy;
    if (ox < drawnAt_.x || oy < drawnAt_.y || ox >= drawnAt_.x + drawnAt_.w ||
        oy >= drawnAt_.y + drawnAt_.h)
        return false;
    px = (int)((ox - drawnAt_.x) * drawnW_ / drawnAt_.w);
    py = (int)((oy - drawnAt_.y) * drawnH_ / drawnAt_.h);
    return true;
}

SDL_Rect GameWindow::centred(int outW, int outH, int w, int h) {
    return SDL_Rect{(outW - w) / 2, (outH - h) / 2, w, h};
}

void GameWindow::render(const uint32_t *pixels, int width, int height, Scaling mode) {
    SDL_UpdateTexture(texture_, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    // The largest rectangle of the picture's aspect that fits, centred.
    double fit = std::min((double)outW / width, (double)outH / height);
    int whole = (int)fit;
    SDL_Rect dst = centred(outW, outH, (int)(width * fit), (int)(height * fit));
    if (whole < 1)
        mode = Scaling::Smooth; // smaller than the picture: no whole multiple to keep
    if (mode == Scaling::Integer)
        dst = centred(outW, outH, width * whole, height * whole);
    drawnAt_ = dst;
    drawnW_ = width;
    drawnH_ = height;
    const bool targetsWork = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    if (mode == Scaling::Sharp && (dst.w == width * whole || !targetsWork))
        mode = Scaling::Integer; // an exact multiple, or no way to scale twice
    if (mode == Scaling::Sharp) {
        // Whole pixels first, then a light smoothing over the last fraction only.
        if (!upscaled_ || upscaledFactor_ != whole) {
            if (upscaled_)
                SDL_DestroyTexture(upscaled_);
            upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, width * whole, height * whole);
            upscaledFactor_ = whole;
        }
        if (upscaled_) {
            SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
            SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
            SDL_SetRenderTarget(renderer_, upscaled_);
            SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, upscaled_, nullptr, &dst);
            SDL_RenderPresent(renderer_);
            return;
        }
        mode = Scaling::Smooth;
    }
    SDL_SetTextureScaleMode(texture_,
                            mode == Scaling::Smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}
