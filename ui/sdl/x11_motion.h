// Pointer motion read straight from X11, kept apart so that Xlib's macros
// stay out of the backend.
#pragma once

struct SDL_SysWMmsg;

namespace ui::sdl {

// The pointer position of an X11 motion event, in window coordinates.
// SDL drops a motion whose window position equals the last one it saw; while
// the program drags its own window that is exactly what every step looks
// like after the window has followed the previous one, so drags read the
// server's events instead. False for anything that is not a motion event.
bool raw_pointer_motion(const SDL_SysWMmsg* message, int* x, int* y);

}  // namespace ui::sdl
