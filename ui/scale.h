// Integer scaling for high-density screens: which scale a window gets, and
// how one logical pixel becomes a square of device pixels. The widgets never
// see the scale; only the backend and the snapshot tool do.
#pragma once

#include <cstdint>
#include <string>

#include "ui/surface.h"
#include "ui/types.h"

namespace ui {

constexpr int kMaxScale = 3;

// What the desktop says about pixel density; empty or zero means "not known".
struct ScaleHints {
    std::string override_value;  // INFOFILE_SCALE
    std::string gdk_scale;       // GDK_SCALE (X11)
    double dpi = 0;              // Xft.dpi (X11) or the monitor's DPI (Windows)
    int usable_width = 0;        // the display's work area, device pixels
    int usable_height = 0;
};

struct ScaleChoice {
    int scale = 1;
    std::string note;  // why a setting was not followed, for a one-line diagnostic
};

// The override wins when it is 1, 2 or 3; then GDK_SCALE, then the nearest
// integer of dpi / 96 (at most 3). Whatever was asked,
// the result is the largest scale up to it at which a width x height window
// fits the work area, and never below 1.
ScaleChoice choose_scale(const ScaleHints& hints, int width, int height);

// Where a width x height window goes on a display whose work area (what
// panels and docks leave free) is `work_area`: centred along each side it
// fits in, otherwise against the work area's left or top edge. The window
// has no frame of its own, so its title strip and its quit button, along
// its top edge, are all there is to move or close it by; they must never
// start above the screen.
TPoint place_window(const TRect& work_area, int width, int height);

// Writes the area of src, each pixel enlarged to scale x scale, to dst: a
// buffer of area.Width() * scale by area.Height() * scale pixels whose rows
// are dst_stride pixels apart.
void enlarge_nearest(const Surface& src, const TRect& area, int scale, std::uint32_t* dst, int dst_stride);

// Floor division, so that a pointer one device pixel left of the window is
// one logical pixel left of it, not on its edge.
constexpr int to_logical(int device, int scale) {
    return device >= 0 ? device / scale : -((-device + scale - 1) / scale);
}

}  // namespace ui
