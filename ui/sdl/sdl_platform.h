// The SDL2 backend: the only code of the program that includes SDL.
#pragma once

#include <memory>

#include "ui/platform.h"

namespace ui::sdl {

// Starts SDL's video. Throws ui::Exception when there is no display to show
// a window on — unless a headless video driver was asked for by name.
std::unique_ptr<Platform> CreatePlatform();

}  // namespace ui::sdl
