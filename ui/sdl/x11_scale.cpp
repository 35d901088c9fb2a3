#include "ui/sdl/x11_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>

namespace ui::sdl {
namespace {

double read_xft_dpi() {
    // A connection of our own: SDL's is only reachable through a window, and
    // the window's size depends on the answer.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    double dpi = 0;
    if (const char* resources = XResourceManagerString(display)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
                char* end = nullptr;
                const double v = std::strtod(value.addr, &end);
                if (end != value.addr && v > 0) dpi = v;
            }
            XrmDestroyDatabase(db);
        }
    }
    XCloseDisplay(display);
    return dpi;
}

std::mutex early_mutex;
std::future<double> early_answer;

}  // namespace

void ask_xft_dpi_early() {
    // Only where SDL will use X11: elsewhere (Wayland) a connection could
    // even start an X server on demand for nothing.
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!display || !*display || (driver && *driver && std::strcmp(driver, "x11") != 0)) return;
    // Xlib serves several threads only once told so, before anything else
    // uses it; SDL asks the same of it later, which then changes nothing.
    if (!XInitThreads()) return;
    std::lock_guard<std::mutex> lock(early_mutex);
    if (early_answer.valid()) return;
    try {
        early_answer = std::async(std::launch::async, read_xft_dpi);
    } catch (const std::system_error&) {
        // No thread to spare: the question is asked when the window is made.
    }
}

double xft_dpi() {
    {
        std::lock_guard<std::mutex> lock(early_mutex);
        if (early_answer.valid()) return early_answer.get();
    }
    return read_xft_dpi();
}

}  // namespace ui::sdl
