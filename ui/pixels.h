// A decoded picture: rows top to bottom, each pixel 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/pixel_buffer.h"

namespace ui {

struct Pixels {
    int width = 0;
    int height = 0;
    PixelBuffer argb;  // width * height entries

    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

}  // namespace ui
