/*
 * Holds a picture's pixels either in a buffer of its own or in lent memory, and draws into them
 * through canvases that shift and clip. Rows are reached through row(), which picks the lent
 * memory when there is some, so painting code needn't know where the pixels lie. Going from one
 * memory to the other changes the base pointer and the stride together, and the pixels are copied
 * before either changes. A canvas holds only a pointer to its surface, which must outlive it.
 */
#include "ui/surface.h"

#include <algorithm>
#include <new>
#include <utility>

namespace ui {

Surface::Surface(int width, int height, std::uint32_t fill)
    : width_(width), height_(height), stride_(width), pixels_(static_cast<std::size_t>(width) * height, fill) {}

Surface::Surface(Surface&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)), pixels_(std::move(other.pixels_)),
      lent_(std::exchange(other.lent_, nullptr)) {
    // A moved-from buffer need not be empty; swapping in a fresh one makes it agree with the
    // zeroed size.
    PixelBuffer().swap(other.pixels_);
}

Surface& Surface::operator=(Surface&& other) noexcept {
    // Without this test a self-move would lose the pixels, as the swap below empties the buffer
    // just assigned.
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        pixels_ = std::move(other.pixels_);
        PixelBuffer().swap(other.pixels_);
        lent_ = std::exchange(other.lent_, nullptr);
    }
    return *this;
}

Pixels Surface::to_pixels() const {
    // The copy is packed without row gaps: at width 3 and stride 4, row 1 is read from offset 4
    // and written to offset 3.
    Pixels out{width_, height_, PixelBuffer(static_cast<std::size_t>(width_) * height_)};
    for (int y = 0; y < height_; ++y) std::copy_n(row(y), width_, out.argb.data() + static_cast<std::size_t>(y) * width_);
    return out;
}

void Surface::lend(std::uint32_t* memory, int stride) {
    if (memory == lent_ && stride == stride_) return;
    // row() still reads through the old base and stride here, so both members change only after
    // the copy.
    for (int y = 0; y < height_; ++y) std::copy_n(row(y), width_, memory + static_cast<std::size_t>(y) * stride);
    lent_ = memory;
    stride_ = stride;
    // Swapping with an empty buffer gives the storage back, which clear() need not do.
    PixelBuffer().swap(pixels_);
}

void Surface::keep() {
    if (!lent_) return;
    // Must come before lent_ is reset, since to_pixels() reads through it. If the allocation
    // throws, the surface is still lent and unchanged.
    pixels_ = to_pixels().argb;
    lent_ = nullptr;
    stride_ = width_;
}

void Surface::keep_or_empty() noexcept {
    try {
        keep();
    } catch (const std::bad_alloc&) {
        lent_ = nullptr;
        width_ = height_ = stride_ = 0;
        PixelBuffer().swap(pixels_);
    }
}

void Surface::lose() {
    if (!lent_) return;
    // Fills with opaque black and never reads the lent memory.
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0xFF000000);
    lent_ = nullptr;
    stride_ = width_;
}

Canvas::Canvas(Surface& surface, TPoint origin, TRect clip)
    : surface_(&surface), origin_(origin),
      clip_(clip.Intersect(TRect{0, 0, surface.width(), surface.height()})) {}

// The offset counts from this canvas's origin, and local_clip is in the new canvas's coordinates.
// With origin (10, 20) and offset (5, 5), a clip of 0, 0, 50, 20 becomes 15, 25, 65, 45, then is
// cut to the parent's clip.
Canvas Canvas::sub(TPoint offset, TRect local_clip) const {
    const TPoint o{origin_.X + offset.X, origin_.Y + offset.Y};
    return Canvas(*surface_, o, clip_.Intersect(local_clip.Offset(o.X, o.Y)));
}

void Canvas::fill_rect(const TRect& r, std::uint32_t argb) {
    const TRect a = r.Offset(origin_.X, origin_.Y).Intersect(clip_);
    for (int y = a.Top; y < a.Bottom; ++y) {
        std::uint32_t* p = surface_->row(y);
        std::fill(p + a.Left, p + a.Right, argb);
    }
}

void Canvas::set_pixel(int x, int y, std::uint32_t argb) {
    x += origin_.X;
    y += origin_.Y;
    if (clip_.Contains(x, y)) surface_->row(y)[x] = argb;
}

void Canvas::blend_pixel(int x, int y, std::uint32_t argb, int coverage) {
    x += origin_.X;
    y += origin_.Y;
    if (coverage <= 0 || !clip_.Contains(x, y)) return;
    std::uint32_t& d = surface_->row(y)[x];
    if (coverage >= 255) {
        d = argb | 0xFF000000u;
        return;
    }
    // Weighted mean per channel, with 127 added to round to nearest: 200 over 100 at coverage 50
    // gives 30627 / 255 = 120, where plain division would give 119.
    const unsigned a = static_cast<unsigned>(coverage), na = 255 - a;
    auto mix = [&](int shift) {
        const unsigned s = (argb >> shift) & 0xFF, t = (d >> shift) & 0xFF;
        return ((s * a + t * na + 127) / 255) << shift;
    };
    d = 0xFF000000u | mix(16) | mix(8) | mix(0);
}

void Canvas::frame3d(const TRect& r, std::uint32_t top_left, std::uint32_t bottom_right) {
    // An empty rectangle would still get edges below, as each is made one pixel thick regardless.
    if (r.IsEmpty()) return;
    fill_rect({r.Left, r.Top, r.Right, r.Top + 1}, top_left);
    fill_rect({r.Left, r.Top, r.Left + 1, r.Bottom}, top_left);
    // Painted after the top and left edges, so the top-right and bottom-left corners take
    // bottom_right.
    fill_rect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottom_right);
    fill_rect({r.Right - 1, r.Top, r.Right, r.Bottom}, bottom_right);
}

void Canvas::draw_pixels(int x, int y, const Pixels& src, BlitMode mode, std::uint32_t key) {
    draw_pixels_part(x, y, src, TRect{0, 0, src.width, src.height}, mode, key);
}

void Canvas::draw_pixels_part(int x, int y, const Pixels& src, const TRect& src_rect, BlitMode mode,
                              std::uint32_t key) {
    const TRect s = src_rect.Intersect(TRect{0, 0, src.width, src.height});
    const TRect dest = TRect::Bounds(x + origin_.X, y + origin_.Y, s.Width(), s.Height()).Intersect(clip_);
    if (dest.IsEmpty()) return;
    // Skips the source pixels the clip cut off: a part starting at column 10, placed at surface x
    // = -3 with the clip at 0, is read from column 13.
    const int sx0 = s.Left + dest.Left - (x + origin_.X);
    const int sy0 = s.Top + dest.Top - (y + origin_.Y);
    // Both sides of the key test get full alpha, so only the colour is compared.
    key |= 0xFF000000u;
    for (int dy = dest.Top; dy < dest.Bottom; ++dy) {
        const std::uint32_t* sp = src.argb.data() + static_cast<std::size_t>(sy0 + dy - dest.Top) * src.width + sx0;
        std::uint32_t* dp = surface_->row(dy) + dest.Left;
        for (int i = 0; i < dest.Width(); ++i) {
            const std::uint32_t p = sp[i];
            switch (mode) {
                case BlitMode::Opaque: dp[i] = p | 0xFF000000u; break;
                case BlitMode::ColorKey:
                    if ((p | 0xFF000000u) != key) dp[i] = p | 0xFF000000u;
                    break;
                case BlitMode::AlphaBlend: {
                    const unsigned a = p >> 24;
                    if (a == 255) {
                        dp[i] = p;
                    } else if (a != 0) {
                        const unsigned na = 255 - a;
                        const std::uint32_t d = dp[i];
                        auto mix = [&](int shift) {
                            return ((((p >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * na + 127) / 255) << shift;
                        };
                        dp[i] = 0xFF000000u | mix(16) | mix(8) | mix(0);
                    }
                    break;
                }
            }
        }
    }
}

}  // namespace ui
