// Keeps SDL's message box from outliving the program.
#pragma once

namespace ui::sdl {

// Held around SDL_ShowSimpleMessageBox. SDL shows the box from a child
// process it forks (on X11; on Wayland that child runs zenity), and waits
// for it with every signal handled as before: SIGTERM would only leave a
// note for an event loop that is not running, and a killed program would
// leave the box on screen, orphaned, until someone closed it. While a guard
// lives, a child forked by this process dies with it, and SIGTERM, SIGINT
// and SIGHUP end the program at once with exit code 0 (the box is the last
// thing the program does on its error path, so there is nothing left to
// shut down), taking the box with it.
class MessageBoxGuard {
public:
    MessageBoxGuard();
    ~MessageBoxGuard();
    MessageBoxGuard(const MessageBoxGuard&) = delete;
    MessageBoxGuard& operator=(const MessageBoxGuard&) = delete;
};

}  // namespace ui::sdl
