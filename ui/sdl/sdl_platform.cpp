// Start-up and shutdown of the SDL backend: which video driver, and the
// hints SDL must have before its first window. The rest of SdlPlatform is
// split by concern: see sdl_platform_impl.h.
#include "ui/sdl/sdl_platform.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/exception.h"
#include "ui/sdl/sdl_platform_impl.h"
#if !defined(_WIN32)
#  include "ui/sdl/desktop_opener.h"
#  include "ui/sdl/wayland_probe.h"
#endif
#if defined(INFOFILE_X11)
#  include "ui/sdl/x11_errors.h"
#  include "ui/sdl/x11_scale.h"
#endif

namespace ui::sdl {
namespace {

// SDL falls back to a headless driver, silently, when it cannot reach any
// display; say which one it could not reach, if one was named.
std::string unreachable_display_message() {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) named += std::string(named.empty() ? "" : ", ") + variable + "=" + value;
    }
    if (named.empty()) return "there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return "cannot reach the display to show the window on (" + named + ")";
}

// Keeps SDL's Wayland driver away from a socket that is no Wayland
// compositor: SDL would crash inside its Wayland start-up. Where SDL was
// free to choose, it is left X11 alone (it prefers X11 anyway, and tries
// Wayland only when there is no X display); where Wayland was asked for by
// name, there is no display to use. True when Wayland was ruled out.
bool avoid_broken_wayland() {
#if defined(_WIN32)
    return false;
#else
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool free_choice = !(asked && *asked);
    if (!free_choice && !std::strstr(asked, "wayland")) return false;
    if (probe_wayland() != WaylandProbe::NotCompositor) return false;
    if (!free_choice) throw Exception(unreachable_display_message());
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    return true;
#endif
}

}  // namespace

SdlPlatform::SdlPlatform() {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
#if defined(_WIN32)
    // Real pixels and each monitor's own DPI, rather than the system
    // enlarging a window it believes was drawn for 96 DPI.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
    // A brochure has no reason to keep the screen awake, and not asking
    // saves SDL's screen-saver calls to the X server and over D-Bus at
    // start-up.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
#if !defined(_WIN32)
    // An ending signal is the program's own quit request (ui/quit.h):
    // SDL's handlers would only leave a note the loop may miss.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#endif
#if defined(INFOFILE_X11)
    ignore_stale_wakeup_errors();
#endif
    const bool no_wayland = avoid_broken_wayland();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (no_wayland) throw Exception(unreachable_display_message());
        throw Exception(std::string("cannot open a window: ") + SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (headless && !(asked && *asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw Exception(unreachable_display_message());
    }
    choose_framebuffer(driver ? driver : "");
    wayland_ = driver && std::strcmp(driver, "wayland") == 0;
    headless_ = headless;
#if defined(INFOFILE_X11)
    x11_ = driver && std::strcmp(driver, "x11") == 0;
    if (x11_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
}

SdlPlatform::~SdlPlatform() {
    destroy_window();
    for (SDL_Cursor* c : cursors_)
        if (c) SDL_FreeCursor(c);
#if defined(INFOFILE_X11)
    // Closing SDL's connections to a server that is gone ends the process
    // in Xlib with code 1; the process is ending anyway.
    if (display_lost()) return;
#endif
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
#if defined(INFOFILE_X11)
    restore_x_error_handler();
#endif
}

std::unique_ptr<Platform> create_platform() { return std::make_unique<SdlPlatform>(); }

void prepare_display() {
#if defined(INFOFILE_X11)
    watch_for_display_loss();
#endif
#if !defined(_WIN32)
    skip_compose_table();
#endif
#if defined(INFOFILE_X11)
    ask_xft_dpi_early();
#endif
}

}  // namespace ui::sdl
