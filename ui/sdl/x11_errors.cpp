#include "ui/sdl/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <csignal>

#include <unistd.h>

namespace ui::sdl {
namespace {

XErrorHandler previous_handler = nullptr;
XIOErrorHandler previous_io_handler = nullptr;
std::atomic<bool> display_lost{false};

int ignore_stale_wakeups(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
}

// Called by Xlib on the thread that found the connection broken, instead
// of exit(1); Xlib then marks the connection dead and every later call on
// it returns at once. Pushing a quit event from here would make SDL wake
// its wait over its second connection to the same dead server, and Xlib
// would end the process on that one. SDL already turns SIGTERM into a quit
// event on its next look at the queue, so the loss is handed over as one.
void on_display_lost(Display*, void*) {
    if (display_lost.exchange(true)) return;
    std::raise(SIGTERM);
}

// Xlib's own handler for a broken connection prints a line and calls
// exit(1) itself, before any exit handler gets a say.
int report_io_error(Display*) {
    static const char message[] = "InfoFile: the connection to the display was lost\n";
    (void)!::write(2, message, sizeof message - 1);
    return 0;
}

}  // namespace

void IgnoreStaleWakeupErrors() {
    if (previous_handler) return;
    previous_handler = XSetErrorHandler(ignore_stale_wakeups);
}

void RestoreXErrorHandler() {
    if (!previous_handler) return;
    XSetErrorHandler(previous_handler);
    previous_handler = nullptr;
    if (previous_io_handler) {
        XSetIOErrorHandler(previous_io_handler);
        previous_io_handler = nullptr;
    }
}

void CloseWhenDisplayLost(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    if (!previous_io_handler) previous_io_handler = XSetIOErrorHandler(report_io_error);
    XSetIOErrorExitHandler(info.info.x11.display, on_display_lost, nullptr);
#else
    (void)window;
#endif
}

bool DisplayLost() { return display_lost.load(); }

}  // namespace ui::sdl
