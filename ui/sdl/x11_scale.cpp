#include "ui/sdl/x11_scale.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>

namespace ui::sdl {

double XftDpi() {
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

}  // namespace ui::sdl
