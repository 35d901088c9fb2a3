// An in-memory ARGB picture the widgets paint into, and a canvas that
// translates control coordinates and clips to the area being repainted.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/pixels.h"
#include "ui/types.h"

namespace ui {

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, std::uint32_t fill = 0xFF000000);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    std::uint32_t pixel(int x, int y) const { return row(y)[x]; }
    const PixelBuffer& pixels() const { return pixels_; }
    Pixels to_pixels() const { return Pixels{width_, height_, pixels_}; }

private:
    int width_ = 0;
    int height_ = 0;
    PixelBuffer pixels_;
};

// How a picture's pixels are combined with what lies below.
enum class BlitMode {
    Opaque,       // copy, ignoring alpha
    ColorKey,     // skip pixels equal to the key colour
    AlphaBlend,   // blend by the picture's alpha
};

class Canvas {
public:
    // origin: where the control's (0,0) lies on the surface; clip: surface coordinates.
    Canvas(Surface& surface, TPoint origin, TRect clip);

    Canvas sub(TPoint offset, TRect local_clip) const;
    TPoint origin() const { return origin_; }
    TRect clip() const { return clip_; }
    Surface& surface() { return *surface_; }

    void fill_rect(const TRect& r, std::uint32_t argb);
    void blend_pixel(int x, int y, std::uint32_t argb, int coverage /*0..255*/);
    void set_pixel(int x, int y, std::uint32_t argb);
    // A one-pixel frame: top/left in one colour, bottom/right in another.
    void frame3d(const TRect& r, std::uint32_t top_left, std::uint32_t bottom_right);
    void frame(const TRect& r, std::uint32_t argb) { frame3d(r, argb, argb); }
    void draw_pixels(int x, int y, const Pixels& src, BlitMode mode, std::uint32_t key = 0);
    void draw_pixels_part(int x, int y, const Pixels& src, const TRect& src_rect, BlitMode mode,
                          std::uint32_t key = 0);

private:
    Surface* surface_;
    TPoint origin_;
    TRect clip_;
};

}  // namespace ui
