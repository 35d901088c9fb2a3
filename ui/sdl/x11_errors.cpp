#include "ui/sdl/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#include "ui/quit.h"

namespace ui::sdl {
namespace {

XErrorHandler previous_handler = nullptr;
// Shared with forked children once the loss is watched for: SDL's message
// box runs in one, with connections of its own, and whichever process
// finds the loss first tells it for both.
std::atomic<bool> own_display_gone{false};
std::atomic<bool>* display_gone = &own_display_gone;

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
    if (!display_gone->exchange(true)) {
        static const char message[] = "InfoFile: the connection to the display was lost\n";
        (void)!::write(2, message, sizeof message - 1);
    }
    quit::stranded();
}

}  // namespace

void watch_for_display_loss() {
    void* shared = ::mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED) display_gone = new (shared) std::atomic<bool>(false);
    XSetIOErrorHandler(on_display_lost);
}

void ignore_stale_wakeup_errors() {
    if (previous_handler) return;
    previous_handler = XSetErrorHandler(ignore_stale_wakeups);
}

void restore_x_error_handler() {
    if (!previous_handler) return;
    XSetErrorHandler(previous_handler);
    previous_handler = nullptr;
}

bool display_lost() { return display_gone->load(); }

}  // namespace ui::sdl
