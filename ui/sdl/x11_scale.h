// The desktop's font resolution from the X resource database, kept apart so
// that Xlib's macros stay out of the backend.
#pragma once

namespace ui::sdl {

// Xft.dpi as the desktop set it (xrdb, or the desktop's settings daemon),
// read from the server the program is about to use; 0 when it is not set or
// the server cannot be reached.
double XftDpi();

}  // namespace ui::sdl
