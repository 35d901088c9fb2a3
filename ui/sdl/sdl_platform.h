// The SDL2 backend: the only code of the program that includes SDL.
#pragma once

#include <memory>
#include <string>

#include "ui/platform.h"

namespace ui::sdl {

// Starts SDL's video. Throws ui::Exception when there is no display to show
// a window on — unless a headless video driver was asked for by name.
std::unique_ptr<Platform> create_platform();

// Starts, in the background, what the window will ask of the display and
// needs no window for, so that create_platform and the window find it ready.
// Shows nothing. Call first thing in main, before any other thread starts.
// `window_class` is what the desktop groups the window under and matches
// with its menu entry (the brochure's id: two brochures' windows are two
// programs to the desktop); empty leaves SDL's own choice, the program
// file's name.
void prepare_display(const std::string& window_class);

}  // namespace ui::sdl
