// Keeps SDL's message box from outliving the program.
#pragma once

namespace ui::sdl {

// Held around SDL_ShowSimpleMessageBox. SDL shows the box from a child
// process it forks (on X11; on Wayland that child runs zenity) and waits
// for it; a quit request meanwhile ends the program without waiting
// (ui/quit.h), and would leave the box on screen, orphaned, until someone
// closed it. While a guard lives, a child forked by this process dies with
// it.
class MessageBoxGuard {
public:
    MessageBoxGuard();
    ~MessageBoxGuard();
    MessageBoxGuard(const MessageBoxGuard&) = delete;
    MessageBoxGuard& operator=(const MessageBoxGuard&) = delete;
};

}  // namespace ui::sdl
