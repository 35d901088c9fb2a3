#include "ui/sdl/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

#include <unistd.h>

#include "ui/quit.h"

namespace ui::sdl {
namespace {

XErrorHandler previous_handler = nullptr;
std::atomic<bool> display_lost{false};

// The connections Xlib may go on using once the server is gone: every call
// on them then returns at once. Any other connection (SDL's second one, or
// its first before the window exists) would end the process from whichever
// thread found the loss.
constexpr int kMostSurviving = 4;
std::atomic<Display*> surviving[kMostSurviving];

bool Survives(Display* display) {
    for (auto& d : surviving)
        if (display != nullptr && d.load() == display) return true;
    return false;
}

int ignore_stale_wakeups(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
}

// What Xlib calls after the handler below returns, instead of exit(1).
void go_on(Display*, void*) {}

// Xlib's own handler for a broken connection prints a line and calls
// exit(1) itself, on whichever thread found the loss, while the others go
// on (into freed memory, or a join of the very thread that exits). The
// loss is told once and becomes the program's quit request. A thread that
// cannot go on without the connection waits here for the request to be
// carried out.
int on_display_lost(Display* display) {
    if (!display_lost.exchange(true)) {
        static const char message[] = "InfoFile: the connection to the display was lost\n";
        (void)!::write(2, message, sizeof message - 1);
        quit::Request();
    }
    if (Survives(display)) return 0;
    quit::Stranded();
}

}  // namespace

void WatchForDisplayLoss() { XSetIOErrorHandler(on_display_lost); }

void SurviveDisplayLoss(Display* display) {
    if (display == nullptr || Survives(display)) return;
    XSetIOErrorExitHandler(display, go_on, nullptr);
    for (auto& d : surviving) {
        Display* empty = nullptr;
        if (d.compare_exchange_strong(empty, display)) return;
    }
}

void ForgetDisplay(Display* display) {
    for (auto& d : surviving) {
        Display* was = display;
        d.compare_exchange_strong(was, nullptr);
    }
}

void IgnoreStaleWakeupErrors() {
    if (previous_handler) return;
    previous_handler = XSetErrorHandler(ignore_stale_wakeups);
}

void RestoreXErrorHandler() {
    if (!previous_handler) return;
    XSetErrorHandler(previous_handler);
    previous_handler = nullptr;
}

void CloseWhenDisplayLost(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    SurviveDisplayLoss(info.info.x11.display);
#else
    (void)window;
#endif
}

bool DisplayLost() { return display_lost.load(); }

}  // namespace ui::sdl
