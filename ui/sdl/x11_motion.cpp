/*
 * Takes the pointer position out of an SDL system message; built without SDL's X11 driver, it
 * returns false for every message.
 */
#include "ui/sdl/x11_motion.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace ui::sdl {

bool raw_pointer_motion(const SDL_SysWMmsg* message, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& event = message->msg.x11.event;
    // On false, x and y stay untouched.
    if (event.type != MotionNotify) return false;
    *x = event.xmotion.x;
    *y = event.xmotion.y;
    return true;
#else
    (void)message, (void)x, (void)y;
    return false;
#endif
}

}  // namespace ui::sdl
