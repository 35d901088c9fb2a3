// How a frame reaches the screen. present() makes one decision
// (choose_frame_path) between two ways:
//  - the window's own memory: the form's surface lives in the window
//    surface, so painting is presenting and only the changed areas are
//    named to the window system;
//  - the copy: the changed areas are copied into the window's pixels,
//    enlarged and converted on the way, into SDL's window surface or,
//    where SDL has no pixel format for the display, through Xlib.
// Before either, SDL is told once which kind of framebuffer to give the
// window (choose_framebuffer).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ui/exception.h"
#include "ui/scale.h"
#include "ui/sdl/frame_path.h"
#include "ui/sdl/sdl_platform_impl.h"

namespace ui::sdl {
namespace {

// Drivers whose window surface is plain memory that the driver itself puts
// on the screen (shared memory on X11, a DIB on Windows). There software
// presentation is the fast way: asking SDL for acceleration would route the
// same pixels through a GL context, which costs a first frame many times
// slower and a handful of threads without a GPU.
bool has_software_framebuffer(const char* driver) {
    for (const char* d : {"x11", "windows", "offscreen", "dummy"})
        if (std::strcmp(driver, d) == 0) return true;
    return false;
}

bool says_software(const char* hint) {
    return hint && (std::strcmp(hint, "0") == 0 || SDL_strcasecmp(hint, "false") == 0 ||
                    SDL_strcasecmp(hint, "software") == 0);
}

// The window's memory can hold the form's pixels as they are: the same
// size (one device pixel per logical one) and 32-bit pixels laid out as
// the form's, whose top byte the window system ignores.
bool can_lend(const Surface& surface, const SDL_Surface& window_pixels) {
    const Uint32 f = window_pixels.format->format;
    return (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) && window_pixels.w == surface.width() &&
           window_pixels.h == surface.height() && window_pixels.pitch % 4 == 0 && !SDL_MUSTLOCK(&window_pixels);
}

std::vector<SDL_Rect> within(const Surface& surface, const std::vector<TRect>& areas) {
    std::vector<SDL_Rect> rects;
    for (const TRect& asked : areas) {
        const TRect a = asked.Intersect(TRect{0, 0, surface.width(), surface.height()});
        if (!a.IsEmpty()) rects.push_back(SDL_Rect{a.Left, a.Top, a.Width(), a.Height()});
    }
    return rects;
}

// Copies w x h pixels of 0xAARRGGBB words into a surface of `format`.
// X11's usual window format keeps the same words with the top byte unused:
// a plain copy of each row is then exact, and several times faster than
// SDL's conversion, which looks at every pixel.
void put_pixels(int w, int h, const std::uint32_t* src, int src_pitch, Uint32 format, std::uint8_t* dst,
                int dst_pitch) {
    if (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) {
        const auto* from = reinterpret_cast<const std::uint8_t*>(src);
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + static_cast<std::size_t>(y) * dst_pitch, from + static_cast<std::size_t>(y) * src_pitch,
                        static_cast<std::size_t>(w) * 4);
        return;
    }
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, src, src_pitch, format, dst, dst_pitch);
}

// Puts areas of the logical surface on a device surface `scale` times its
// size, each logical pixel a square of device pixels, in the device
// surface's own pixel format. Returns the device rectangles written.
std::vector<SDL_Rect> copy_scaled(const Surface& surface, const std::vector<TRect>& areas, int scale,
                                  SDL_Surface* dst, std::vector<std::uint32_t>& scratch) {
    std::vector<SDL_Rect> rects;
    const TRect fits{0, 0, std::min(dst->w / scale, surface.width()), std::min(dst->h / scale, surface.height())};
    const int bytes = dst->format->BytesPerPixel;
    if (SDL_MUSTLOCK(dst)) SDL_LockSurface(dst);
    for (const TRect& asked : areas) {
        const TRect a = asked.Intersect(fits);
        if (a.IsEmpty()) continue;
        const SDL_Rect d{a.Left * scale, a.Top * scale, a.Width() * scale, a.Height() * scale};
        auto* dst_row = static_cast<std::uint8_t*>(dst->pixels) + d.y * dst->pitch + d.x * bytes;
        if (scale == 1) {
            put_pixels(d.w, d.h, surface.row(a.Top) + a.Left, surface.width() * 4, dst->format->format, dst_row,
                       dst->pitch);
        } else {
            scratch.resize(static_cast<std::size_t>(d.w) * d.h);
            enlarge_nearest(surface, a, scale, scratch.data(), d.w);
            put_pixels(d.w, d.h, scratch.data(), d.w * 4, dst->format->format, dst_row, dst->pitch);
        }
        rects.push_back(d);
    }
    if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
    return rects;
}

}  // namespace

// SDL reads the hint when it first builds a window surface.
void choose_framebuffer(const char* driver) {
    if (has_software_framebuffer(driver)) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else if (says_software(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION))) {
        // Wayland (and KMS) have no software surface at all: the window
        // surface exists only as a streaming texture of SDL's renderer, so a
        // request for software from the environment would leave the window
        // without a single frame.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", SDL_HINT_OVERRIDE);
    }
}

FramePath choose_frame_path(const Surface& surface, const SDL_Surface* window_pixels) {
    if (!window_pixels) return FramePath::Copy;
    if (surface.lent() || can_lend(surface, *window_pixels)) return FramePath::WindowMemory;
    return FramePath::Copy;
}

bool SdlPlatform::present(Surface& surface, const std::vector<TRect>& areas) {
    last_ = &surface;
    if (surface.width() <= 0 || surface.height() <= 0) return true;
    // A window whose size changed gets a new surface from SDL on the
    // next call, which frees the one the form paints into: its pixels
    // move out first.
    if (surface.lent() && window_size() != lent_size_) surface.keep();
    SDL_Surface* window_pixels = window_surface();
    switch (choose_frame_path(surface, window_pixels)) {
        case FramePath::WindowMemory: return present_in_window_memory(surface, *window_pixels, areas);
        case FramePath::Copy: present_copy(surface, window_pixels, areas); return true;
    }
    return true;
}

bool SdlPlatform::present_in_window_memory(Surface& surface, const SDL_Surface& window_pixels,
                                           const std::vector<TRect>& areas) {
    // The first frame here moves the form's surface into the window's
    // memory: from then on it paints there, with no copy per frame and no
    // second 2 MB.
    if (!surface.lent()) {
        surface.lend(static_cast<std::uint32_t*>(window_pixels.pixels), window_pixels.pitch / 4);
        lent_size_ = window_size();
        SDL_UpdateWindowSurface(window_);
        return true;
    }
    // Replaced all the same: what the form painted went with it.
    if (surface.row(0) != window_pixels.pixels) {
        surface.lose();
        return false;
    }
    const std::vector<SDL_Rect> rects = within(surface, areas);
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    return true;
}

void SdlPlatform::present_copy(const Surface& surface, SDL_Surface* window_pixels, const std::vector<TRect>& areas) {
#if defined(INFOFILE_X11)
    // No window surface: a display depth SDL has no format for. Xlib packs
    // each pixel into the display's own masks.
    if (!window_pixels) {
        for (const TRect& a0 : areas) {
            const TRect a = a0.Intersect(TRect{0, 0, surface.width(), surface.height()});
            if (a.IsEmpty()) continue;
            if (scale_ == 1) {
                x11_present_->put(surface.row(0), surface.width(), a.Left, a.Top, a.Width(), a.Height());
                continue;
            }
            const int stride = surface.width() * scale_;
            scratch_.resize(static_cast<std::size_t>(stride) * surface.height() * scale_);
            enlarge_nearest(surface, a, scale_, scratch_.data() + a.Top * scale_ * stride + a.Left * scale_, stride);
            x11_present_->put(scratch_.data(), stride, a.Left * scale_, a.Top * scale_, a.Width() * scale_,
                              a.Height() * scale_);
        }
        return;
    }
#endif
    // The window surface's own size says how many device pixels a logical
    // one takes: scale_ here, or the output's scale where the compositor
    // hands a high-density buffer to a window sized in its own units.
    const int scale = std::max(1, std::min(window_pixels->w / surface.width(), window_pixels->h / surface.height()));
    const std::vector<SDL_Rect> rects = copy_scaled(surface, areas, scale, window_pixels, scratch_);
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

bool SdlPlatform::present_last_again() {
    return !last_ || present(*last_, {TRect{0, 0, last_->width(), last_->height()}});
}

// Where the frames go: the window surface, or null when they are drawn
// through Xlib instead. Without either the window could never show
// anything, which is an error rather than an invisible program.
SDL_Surface* SdlPlatform::window_surface() {
#if defined(INFOFILE_X11)
    if (x11_present_) return nullptr;
#endif
    SDL_ClearError();
    if (SDL_Surface* s = SDL_GetWindowSurface(window_)) return s;
    const std::string why = SDL_GetError();
#if defined(INFOFILE_X11)
    // A display depth SDL has no pixel format for: draw through Xlib.
    if (x11_ && (x11_present_ = X11Presenter::create(window_))) return nullptr;
#endif
    throw Exception(std::string("cannot draw into the window (video driver ") + SDL_GetCurrentVideoDriver() +
                    "): " + (why.empty() ? "the driver gives the window no surface" : why));
}

}  // namespace ui::sdl
