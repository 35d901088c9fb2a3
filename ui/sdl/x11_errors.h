// Workarounds for the X11 side of SDL, kept apart so that Xlib's macros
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
// this one, and restore the earlier handler once SDL has closed it again.
void ignore_stale_wakeup_errors();
void restore_x_error_handler();

// Xlib ends the process with code 1 when a connection to the server breaks
// (the server ended, the session was closed), from whichever thread found
// it. From this call on (in main, before any connection opens), the loss of
// any connection is told once and becomes the program's quit request
// (ui/quit.h), carried out at once: the music freed, the sound output
// closed, exit code 0.
void watch_for_display_loss();

// True once the server has gone: nothing may be sent to it any more, not
// even SDL's own goodbyes on its second connection, which would end the
// process with code 1 after all.
bool display_lost();

}  // namespace ui::sdl
