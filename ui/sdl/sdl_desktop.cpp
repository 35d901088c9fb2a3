// What the program asks of the desktop around its window: the pointer's
// shape, the web link, and message boxes.
#include <cstdio>

#include "ui/quit.h"
#include "ui/sdl/message_box_guard.h"
#include "ui/sdl/sdl_platform_impl.h"
#if defined(_WIN32)
#  include "ui/sdl/windows_shell.h"
#else
#  include "ui/sdl/desktop_opener.h"
#endif

namespace ui::sdl {

void SdlPlatform::set_cursor(TCursor cursor) {
    const int index = cursor == TCursor::crHandPoint ? 1 : 0;
    if (!cursors_[index])
        cursors_[index] = SDL_CreateSystemCursor(index == 1 ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    if (cursors_[index]) SDL_SetCursor(cursors_[index]);
}

void SdlPlatform::open_url(const std::string& url) {
#if defined(_WIN32)
    open_https_with_shell(url);
#else
    if (!open_with_desktop(url)) std::fprintf(stderr, "InfoFile: cannot hand %s to xdg-open\n", url.c_str());
#endif
}

void SdlPlatform::message_box(const std::string& title, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    // The box knows nothing of quit requests: one that comes meanwhile
    // is carried out without it, and the box goes with the program.
    quit::Blocked waiting;
    MessageBoxGuard guard;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_);
}

}  // namespace ui::sdl
