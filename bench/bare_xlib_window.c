/* What the display itself needs: a plain Xlib program maps a centred,
 * undecorated 802 x 633 window, waits until it is mapped (as SDL does),
 * fills it and waits for the server to have done so. Reports its first
 * frame itself, then stays up until killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "bench_clock.h"

enum { kWidth = 802, kHeight = 633 };

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int x = (DisplayWidth(display, screen) - kWidth) / 2;
    const int y = (DisplayHeight(display, screen) - kHeight) / 2;
    XSetWindowAttributes attributes;
    attributes.background_pixmap = None;
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), x, y, kWidth, kHeight, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixmap | CWEventMask, &attributes);

    XSizeHints hints;
    hints.flags = PPosition | PSize;
    hints.x = x;
    hints.y = y;
    hints.width = kWidth;
    hints.height = kHeight;
    XSetWMNormalHints(display, window, &hints);
    /* No decorations, the way SDL asks for a borderless window. */
    const long motif[5] = {2 /* decorations field */, 0, 0, 0, 0};
    const Atom motif_atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, motif_atom, motif_atom, 32, PropModeReplace, (const unsigned char*)motif, 5);
    XStoreName(display, window, "bare Xlib window");

    XMapRaised(display, window);
    XEvent event;
    do XWindowEvent(display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);

    const GC gc = XCreateGC(display, window, 0, NULL);
    XSetForeground(display, gc, 0xF09030);
    XFillRectangle(display, window, gc, 0, 0, kWidth, kHeight);
    XSync(display, False);
    bench_report_first_frame();

    for (;;) {
        XNextEvent(display, &event);
        if (event.type == Expose) XFillRectangle(display, window, gc, 0, 0, kWidth, kHeight);
    }
}
