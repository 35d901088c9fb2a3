// The desktop's font resolution from the X resource database, kept apart so
// that Xlib's macros stay out of the backend.
#pragma once

namespace ui::sdl {

// Xft.dpi as the desktop set it (xrdb, or the desktop's settings daemon),
// read from the server the program is about to use; 0 when it is not set or
// the server cannot be reached.
double xft_dpi();

// Starts asking xft_dpi's question on a thread of its own, on the display
// SDL will use if that is X11, so that the answer is there by the time the
// window is made: it takes a connection of its own, a few round trips.
// Call before any other thread uses Xlib. The next xft_dpi gets its answer.
void ask_xft_dpi_early();

}  // namespace ui::sdl
