// The window's scale: what the desktop says about its density, and on
// Windows, where each monitor has its own, following the window to another.
#include <cstdlib>

#include "ui/sdl/sdl_platform_impl.h"
#if defined(INFOFILE_X11)
#  include "ui/sdl/x11_scale.h"
#endif

namespace ui::sdl {

// What decides the scale on the display the window is (or will be) on.
ScaleHints SdlPlatform::scale_hints(int display) const {
    ScaleHints hints;
    if (const char* v = std::getenv("INFOFILE_SCALE")) hints.override_value = v;
#if defined(INFOFILE_X11)
    if (x11_) {
        if (const char* v = std::getenv("GDK_SCALE")) hints.gdk_scale = v;
        hints.dpi = xft_dpi();
    }
#endif
#if defined(_WIN32)
    // Per-monitor aware, the monitor's own DPI: 96 is 100 %.
    float dpi = 0;
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0) hints.dpi = dpi;
#endif
    // The headless drivers' made-up display is no screen to fit into.
    SDL_Rect usable{};
    if (!headless_ && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
        hints.usable_width = usable.w;
        hints.usable_height = usable.h;
    }
    return hints;
}

#if defined(_WIN32)
// Windows gives each monitor its own DPI: follow the window to another one.
void SdlPlatform::follow_display() {
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || display == display_) return;
    display_ = display;
    const int scale = choose_scale(scale_hints(display), logical_.X, logical_.Y).scale;
    if (scale == scale_) return;
    scale_ = scale;
    SDL_SetWindowSize(window_, logical_.X * scale_, logical_.Y * scale_);
    present_last_again();
}
#endif

}  // namespace ui::sdl
