// The SDL2 backend: the only code of the program that includes SDL.
#pragma once

#include <memory>

#include "ui/platform.h"

namespace ui::sdl {

// Starts SDL's video. Throws ui::Exception when there is no display to show
// a window on — unless a headless video driver was asked for by name.
std::unique_ptr<Platform> create_platform();

// Starts, in the background, what the window will ask of the display and
// needs no window for, so that create_platform and the window find it ready.
// Shows nothing. Call first thing in main, before any other thread starts.
void prepare_display();

}  // namespace ui::sdl
