// Start-up and shutdown of the SDL backend: which video driver, and the
// hints SDL must have before its first window. The rest of SdlPlatform is
// split by concern: see sdl_platform_impl.h.
#include "ui/sdl/sdl_platform.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "ui/exception.h"
#include "ui/quit.h"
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

bool start_sdl_video() {
    const std::lock_guard<std::timed_mutex> starting(quit::subsystems());
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

void stop_sdl_video() {
    const std::lock_guard<std::timed_mutex> stopping(quit::subsystems());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Starts SDL's video on the driver SDL would choose, keeping its Wayland
// driver away from a socket that is no Wayland compositor: SDL would crash
// inside its Wayland start-up. Left free to choose, SDL takes X11 whenever
// the X display answers and never looks at Wayland then, so it is asked
// that first, and the socket is judged (ui/sdl/wayland_probe.h) only when
// SDL would go on to it. Where the socket is no compositor, SDL is kept
// from it: it has no display to use.
void start_video() {
#if defined(_WIN32)
    if (!start_sdl_video()) throw Exception(std::string("cannot open a window: ") + SDL_GetError());
#else
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool free_choice = !(asked && *asked);
    const bool wayland_next = free_choice || std::strstr(asked, "wayland");
    if (free_choice) {
        if (const char* x_display = std::getenv("DISPLAY"); x_display && *x_display) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
            if (start_sdl_video()) return;
            // Empty is SDL's free choice again; SDL_ResetHint would say the
            // same but needs SDL 2.24, which Ubuntu 22.04 does not have.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
        }
    }
    if (wayland_next && probe_wayland() == WaylandProbe::NotCompositor) throw Exception(unreachable_display_message());
    if (!start_sdl_video()) throw Exception(std::string("cannot open a window: ") + SDL_GetError());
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
    start_video();
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (headless && !(asked && *asked)) {
        stop_sdl_video();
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
    stop_sdl_video();
#if defined(INFOFILE_X11)
    restore_x_error_handler();
#endif
}

std::unique_ptr<Platform> create_platform() { return std::make_unique<SdlPlatform>(); }

void prepare_display(const std::string& window_class) {
#if defined(INFOFILE_X11)
    watch_for_display_loss();
#endif
#if !defined(_WIN32)
    skip_compose_table();
    name_window_class(window_class);
#else
    // Windows groups a program's windows by its file's path, which differs
    // between two brochures' programs already; an explicit AppUserModelID
    // would also have to be written into every shortcut the installer
    // makes, or a pinned shortcut would stop matching its own window.
    (void)window_class;
#endif
#if defined(INFOFILE_X11)
    ask_xft_dpi_early();
#endif
}

}  // namespace ui::sdl
