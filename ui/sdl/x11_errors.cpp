#include "ui/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

#include <unistd.h>

#include "ui/quit.h"

namespace ui::sdl {
namespace {

XErrorHandler previous_handler = nullptr;
std::atomic<bool> display_gone{false};

int ignore_stale_wakeups(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return previous_handler ? previous_handler(display, error) : 0;
}

// Xlib's own handler for a broken connection prints a line and calls
// exit(1) itself, on whichever thread found the loss, while the others go
// on (into freed memory, or a join of the very thread that exits); told to
// go on instead, Xlib hands SDL made-up events from the dead connection,
// which it trips over. So the loss is told once, and the thread that found
// it goes no further: the quit request's watcher frees the music, closes
// the output and ends the program at once.
int on_display_lost(Display*) {
    if (!display_gone.exchange(true)) {
        static const char message[] = "InfoFile: the connection to the display was lost\n";
        (void)!::write(2, message, sizeof message - 1);
    }
    quit::stranded();
}

}  // namespace

void watch_for_display_loss() { XSetIOErrorHandler(on_display_lost); }

void ignore_stale_wakeup_errors() {
    if (previous_handler) return;
    previous_handler = XSetErrorHandler(ignore_stale_wakeups);
}

void restore_x_error_handler() {
    if (!previous_handler) return;
    XSetErrorHandler(previous_handler);
    previous_handler = nullptr;
}

bool display_lost() { return display_gone.load(); }

}  // namespace ui::sdl
