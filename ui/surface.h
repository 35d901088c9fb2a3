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
    // A lent surface points into memory it does not own: copying one would
    // leave two owners of neither.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    // Moving hands the lent memory on: the surface moved from is left empty,
    // so that only one surface ever paints into the window's memory.
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t* row(int y) { return base() + static_cast<std::size_t>(y) * stride_; }
    const std::uint32_t* row(int y) const { return base() + static_cast<std::size_t>(y) * stride_; }
    std::uint32_t pixel(int x, int y) const { return row(y)[x]; }
    Pixels to_pixels() const;

    // Moves the pixels into memory the window system shows as they are
    // (rows `stride` pixels apart, 32 bits each, the same layout), so that
    // painting is presenting and the surface's own copy can go. The memory
    // must stay valid until keep() or lose() is called.
    void lend(std::uint32_t* memory, int stride);
    bool lent() const { return lent_ != nullptr; }
    // Back into memory of its own, keeping the pixels: before the lent
    // memory goes away.
    void keep();
    // The lent memory is already gone: memory of its own, with nothing
    // painted in it yet.
    void lose();
    // keep(), or where there is no memory left for the pixels, an empty
    // surface: what is let go as the window closes must not fail.
    void keep_or_empty() noexcept;

private:
    std::uint32_t* base() { return lent_ ? lent_ : pixels_.data(); }
    const std::uint32_t* base() const { return lent_ ? lent_ : pixels_.data(); }

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;  // pixels from one row to the next
    PixelBuffer pixels_;
    std::uint32_t* lent_ = nullptr;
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
