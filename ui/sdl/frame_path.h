// The one decision of how a frame reaches the screen, apart from SDL's
// window so that each of its cases can be tried on a plain SDL surface.
#pragma once

#include "ui/surface.h"

struct SDL_Surface;

namespace ui::sdl {

enum class FramePath {
    // The form paints straight into the window's own memory, lent to it on
    // the first frame: presenting only tells the window system which areas
    // changed, and nothing is copied.
    WindowMemory,
    // The dirty areas are copied into the window's pixels, enlarged to the
    // window's scale and in its pixel format: into SDL's window surface, or
    // through Xlib where SDL has none for the display.
    Copy,
};

// `window_pixels` is the window surface SDL gives, or null where there is
// none. A surface already lent stays in the window's memory: if that memory
// was replaced meanwhile, presenting there is what finds out.
FramePath choose_frame_path(const Surface& surface, const SDL_Surface* window_pixels);

}  // namespace ui::sdl
