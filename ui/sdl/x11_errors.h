// A workaround for the X11 side of SDL, kept apart so that Xlib's macros
// stay out of the backend.
#pragma once

namespace ui::sdl {

// SDL wakes its own event wait by sending its window a message over a
// second X connection. When that message was sent just before the window
// went away, the server may handle it after the window is gone (it serves
// the two connections in its own order) and report BadWindow; Xlib's
// default handler then ends the whole process with code 1, typically while
// SDL shuts down after the quit button. That one error is harmless, so it
// is ignored; every other X error goes to the handler that was there before.
// Call before SDL opens its display, so SDL's own handlers pass errors on to
// this one.
void IgnoreStaleWakeupErrors();

}  // namespace ui::sdl
