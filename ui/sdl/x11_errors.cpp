#include "ui/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace ui::sdl {
namespace {

XErrorHandler previous_handler = nullptr;

int ignore_stale_wakeups(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void IgnoreStaleWakeupErrors() {
    if (previous_handler) return;
    previous_handler = XSetErrorHandler(ignore_stale_wakeups);
}

}  // namespace ui::sdl
