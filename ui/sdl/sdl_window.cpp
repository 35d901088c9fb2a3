// The window: its creation, where it goes, its moves and, where the window
// system moves it instead (Wayland), the area a press drags it by.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "ui/exception.h"
#include "ui/pixel_buffer.h"
#include "ui/scale.h"
#include "ui/sdl/sdl_platform_impl.h"
#if defined(INFOFILE_X11)
#  include "ui/sdl/x11_errors.h"
#endif

namespace ui::sdl {

void SdlPlatform::create_window(const WindowSpec& spec) {
    logical_ = {spec.width, spec.height};
    const ScaleChoice choice = choose_scale(scale_hints(0), spec.width, spec.height);
    if (!choice.note.empty()) std::fprintf(stderr, "%s\n", choice.note.c_str());
    scale_ = choice.scale;
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    // The compositor tells a Wayland window its output's scale and takes
    // sizes and pointer positions in its own logical units: there the
    // buffer simply gets the output's density.
    if (wayland_) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // SDL would centre the window on the whole screen, also one smaller
    // than the window, and then the title strip and the quit button lie
    // above it, out of reach. Where programs place their own windows it
    // goes inside the work area instead.
    TPoint at{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED};
    SDL_Rect usable{};
    if (!wayland_ && !headless_ && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        at = place_window(TRect::Bounds(usable.x, usable.y, usable.w, usable.h), spec.width * scale_,
                         spec.height * scale_);
    window_ = SDL_CreateWindow(spec.title.c_str(), at.X, at.Y, spec.width * scale_, spec.height * scale_, flags);
    if (!window_) throw Exception(std::string("cannot create the window: ") + SDL_GetError());
    if (spec.icon.width > 0) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(spec.icon.argb.data()),
                                                               spec.icon.width, spec.icon.height, 32,
                                                               spec.icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (icon) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
#if defined(_WIN32)
    display_ = std::max(0, SDL_GetWindowDisplayIndex(window_));
#endif
    // Mapping the window waits for the window manager; the other core
    // meanwhile gives the window's pixels their pages (on X11, shared
    // memory with the server: 500 page faults for the first frame to
    // take otherwise). Elsewhere the surface waits for the window to
    // show, whose output may decide its size.
    std::thread pages;
    if (x11_) {
        if (SDL_Surface* s = window_surface())
            pages = std::thread(pixel_memory::populate, s->pixels, static_cast<std::size_t>(s->pitch) * s->h);
    }
    SDL_ShowWindow(window_);
    if (pages.joinable()) pages.join();
    SDL_RaiseWindow(window_);
    SDL_GetWindowPosition(window_, &position_.X, &position_.Y);
    // Better to stop with a reason now than to run with music and no
    // window: the first frame would have nowhere to go.
    window_surface();
}

void SdlPlatform::destroy_window() {
    if (!window_) return;
#if defined(INFOFILE_X11)
    x11_present_.reset();
    // SDL waits for the server to confirm the window is gone; a server
    // that is gone never will.
    if (display_lost()) {
        if (last_) last_->keep_or_empty();  // still mapped: the window is never destroyed
        window_ = nullptr;
        last_ = nullptr;
        return;
    }
#endif
    if (buttons_) SDL_CaptureMouse(SDL_FALSE);
    if (last_) last_->keep_or_empty();  // the form's pixels outlive the window
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    last_ = nullptr;
}

TPoint SdlPlatform::window_size() const {
    TPoint size;
    SDL_GetWindowSize(window_, &size.X, &size.Y);
    return size;
}

// The widgets place the window in logical pixels like everything else.
TPoint SdlPlatform::window_position() { return {to_logical(position_.X, scale_), to_logical(position_.Y, scale_)}; }

bool SdlPlatform::move_window(int left, int top) {
    if (wayland_ || !window_) return false;
    // A move of n logical pixels is n squares of device pixels. While the
    // left button drags, the pointer's travel inside its square since the
    // press is added, so the grabbed device pixel stays under the pointer
    // and the window moves by exactly as many device pixels as the pointer.
    const TPoint now = window_position();
    TPoint to{position_.X + (left - now.X) * scale_, position_.Y + (top - now.Y) * scale_};
    if (buttons_ & (1u << SDL_BUTTON_LEFT)) {
        to.X += last_remainder_.X - press_remainder_.X;
        to.Y += last_remainder_.Y - press_remainder_.Y;
    }
    // Remember where we put it at once: motion events that follow are
    // relative to this position, before the window manager confirms it.
    position_ = to;
    SDL_SetWindowPosition(window_, to.X, to.Y);
    return true;
}

void SdlPlatform::set_drag_area(std::function<bool(int, int)> is_drag_area) {
    drag_area_ = std::move(is_drag_area);
    // Only where programs cannot place their windows does the compositor move it.
    if (wayland_ && window_) SDL_SetWindowHitTest(window_, drag_area_ ? &SdlPlatform::hit_test : nullptr, this);
}

SDL_HitTestResult SDLCALL SdlPlatform::hit_test(SDL_Window*, const SDL_Point* p, void* self) {
    auto* me = static_cast<SdlPlatform*>(self);
    return me->drag_area_ && me->drag_area_(to_logical(p->x, me->scale_), to_logical(p->y, me->scale_))
               ? SDL_HITTEST_DRAGGABLE
               : SDL_HITTEST_NORMAL;
}

}  // namespace ui::sdl
