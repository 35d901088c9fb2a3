// Other programs the window starts (the desktop's opener for the web link)
// get the environment the user started InfoFile with, whatever InfoFile
// changed in its own for its own sake, and none of its open files. Unix
// desktops only.
#pragma once

#include <string>

namespace ui::sdl {

// The program takes no typed text, yet opening the display makes the input
// method read the locale's whole Compose table (half a megabyte of text in
// a UTF-8 locale, a sixth of an SDL window's start-up time): an empty table
// is named instead. Call first in main, before any thread starts, since the
// environment is not safe to change while others may read it.
void skip_compose_table();

// The window's class on X11 and its app_id on Wayland, which desktops group
// windows by and match with a menu entry's StartupWMClass: SDL 2.26 reads
// them from the environment only (SDL_VIDEO_X11_WMCLASS,
// SDL_VIDEO_WAYLAND_WMCLASS) and otherwise takes the program file's name,
// which every brochure's program shares. A class the user set is kept;
// an empty `name` changes nothing. Call before any thread starts, as above.
void name_window_class(const std::string& name);

// Hands `url` to xdg-open as its only argument, with the user's own
// environment, and without waiting for it; no shell is involved. False when
// the opener could not be started.
bool open_with_desktop(const std::string& url);

}  // namespace ui::sdl
