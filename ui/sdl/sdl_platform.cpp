#include "ui/sdl/sdl_platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/exception.h"
#if defined(INFOFILE_X11)
#  include "ui/sdl/x11_errors.h"
#  include "ui/sdl/x11_motion.h"
#  include "ui/sdl/x11_present.h"
#endif

namespace ui::sdl {
namespace {

int key_code(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_SPACE: return keys::Space;
        case SDLK_ESCAPE: return keys::Escape;
        case SDLK_RETURN: return keys::Return;
        case SDLK_UP: return keys::Up;
        case SDLK_DOWN: return keys::Down;
        default: return 0x10000 | (sym & 0xFFFF);
    }
}

class SdlPlatform final : public Platform {
public:
    SdlPlatform() {
        // Software presentation straight to the window: no GL context for a
        // program that paints every pixel itself.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
#if defined(INFOFILE_X11)
        IgnoreStaleWakeupErrors();
#endif
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw Exception(std::string("cannot open a window: ") + SDL_GetError());
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        const bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (headless && !(asked && *asked)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            throw Exception("there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        }
        wayland_ = driver && std::strcmp(driver, "wayland") == 0;
#if defined(INFOFILE_X11)
        x11_ = driver && std::strcmp(driver, "x11") == 0;
        if (x11_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
    }

    ~SdlPlatform() override {
        DestroyWindow();
        for (SDL_Cursor* c : cursors_)
            if (c) SDL_FreeCursor(c);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void CreateWindow(const WindowSpec& spec) override {
        window_ = SDL_CreateWindow(spec.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, spec.width,
                                   spec.height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
        if (!window_) throw Exception(std::string("cannot create the window: ") + SDL_GetError());
        if (spec.icon.width > 0) {
            SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint32_t*>(spec.icon.argb.data()), spec.icon.width, spec.icon.height, 32,
                spec.icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (icon) {
                SDL_SetWindowIcon(window_, icon);
                SDL_FreeSurface(icon);
            }
        }
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        SDL_GetWindowPosition(window_, &position_.x, &position_.y);
    }

    void DestroyWindow() override {
        if (!window_) return;
        if (buttons_) SDL_CaptureMouse(SDL_FALSE);
#if defined(INFOFILE_X11)
        x11_present_.reset();
#endif
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        last_ = nullptr;
    }

    void Present(const Surface& surface, const std::vector<TRect>& areas) override {
        last_ = &surface;
        SDL_Surface* dst = SDL_GetWindowSurface(window_);
#if defined(INFOFILE_X11)
        if (!dst && x11_) {
            // A display depth SDL has no pixel format for: draw through Xlib.
            if (!x11_present_) x11_present_ = X11Presenter::Create(window_);
            if (x11_present_) {
                for (const TRect& a0 : areas) {
                    const TRect a = a0.intersect(TRect{0, 0, surface.width(), surface.height()});
                    if (!a.empty()) x11_present_->Put(surface.row(0), surface.width(), a.left, a.top, a.width(), a.height());
                }
            }
            return;
        }
#endif
        if (!dst) return;
        // The window's own pixel format, whatever the display's depth: 16-bit
        // displays have two bytes a pixel, not four.
        const int bytes_per_pixel = dst->format->BytesPerPixel;
        std::vector<SDL_Rect> rects;
        SDL_LockSurface(dst);
        for (const TRect& a0 : areas) {
            const TRect a = a0.intersect(TRect{0, 0, std::min(dst->w, surface.width()), std::min(dst->h, surface.height())});
            if (a.empty()) continue;
            auto* dst_row = static_cast<std::uint8_t*>(dst->pixels) + a.top * dst->pitch + a.left * bytes_per_pixel;
            SDL_ConvertPixels(a.width(), a.height(), SDL_PIXELFORMAT_ARGB8888, surface.row(a.top) + a.left,
                              surface.width() * 4, dst->format->format, dst_row, dst->pitch);
            rects.push_back(SDL_Rect{a.left, a.top, a.width(), a.height()});
        }
        SDL_UnlockSurface(dst);
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }

    bool WaitEvent(InputEvent& out, int timeout_ms) override {
        const Uint64 start = SDL_GetTicks64();
        for (;;) {
            SDL_Event e;
            int got;
            if (timeout_ms < 0) {
                got = SDL_WaitEvent(&e);
            } else {
                const Uint64 elapsed = SDL_GetTicks64() - start;
                if (elapsed > static_cast<Uint64>(timeout_ms)) return false;
                got = SDL_WaitEventTimeout(&e, static_cast<int>(timeout_ms - elapsed));
            }
            if (!got) {
                if (timeout_ms >= 0) return false;  // the time is up
                continue;                           // an error from SDL: wait again
            }
            if (translate(e, out)) return true;
        }
    }

    std::uint64_t NowMs() override { return SDL_GetTicks64(); }

    void SetCursor(TCursor cursor) override {
        const int index = cursor == TCursor::crHandPoint ? 1 : 0;
        if (!cursors_[index])
            cursors_[index] = SDL_CreateSystemCursor(index == 1 ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
        if (cursors_[index]) SDL_SetCursor(cursors_[index]);
    }

    TPoint WindowPosition() override { return position_; }

    bool MoveWindow(int left, int top) override {
        if (wayland_ || !window_) return false;
        // Remember where we put it at once: motion events that follow are
        // relative to this position, before the window manager confirms it.
        position_ = {left, top};
        SDL_SetWindowPosition(window_, left, top);
        return true;
    }

    void SetDragArea(std::function<bool(int, int)> is_drag_area) override {
        drag_area_ = std::move(is_drag_area);
        // Only where programs cannot place their windows does the compositor move it.
        if (wayland_ && window_) SDL_SetWindowHitTest(window_, drag_area_ ? &SdlPlatform::hit_test : nullptr, this);
    }

    void OpenURL(const std::string& url) override { SDL_OpenURL(url.c_str()); }

    void MessageBox(const std::string& title, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_);
    }

private:
    static SDL_HitTestResult SDLCALL hit_test(SDL_Window*, const SDL_Point* p, void* self) {
        auto* me = static_cast<SdlPlatform*>(self);
        return me->drag_area_ && me->drag_area_(p->x, p->y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
    }

    static bool button_of(Uint8 b, TMouseButton& out) {
        switch (b) {
            case SDL_BUTTON_LEFT: out = TMouseButton::mbLeft; return true;
            case SDL_BUTTON_RIGHT: out = TMouseButton::mbRight; return true;
            case SDL_BUTTON_MIDDLE: out = TMouseButton::mbMiddle; return true;
            default: return false;
        }
    }

    TShiftState modifiers() const {
        TShiftState s;
        const SDL_Keymod m = SDL_GetModState();
        if (m & KMOD_SHIFT) s.bits |= TShiftState::Shift;
        if (m & KMOD_CTRL) s.bits |= TShiftState::Ctrl;
        if (m & KMOD_ALT) s.bits |= TShiftState::Alt;
        return s;
    }

    bool translate(const SDL_Event& e, InputEvent& out) {
        using K = InputEvent::Kind;
        out = InputEvent{};
        out.shift = modifiers();
        switch (e.type) {
            case SDL_QUIT: out.kind = K::CloseRequest; return true;
#if defined(INFOFILE_X11)
            case SDL_SYSWMEVENT:
                // While a button is held the program may be dragging its own
                // window: take every motion as the server reported it.
                if (x11_ && buttons_ != 0 && RawPointerMotion(e.syswm.msg, &out.x, &out.y)) {
                    out.kind = K::MouseMove;
                    return true;
                }
                return false;
#endif
            case SDL_MOUSEMOTION:
                if (x11_ && buttons_ != 0) return false;  // came as a raw motion already
                out.kind = K::MouseMove;
                out.x = e.motion.x;
                out.y = e.motion.y;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (!button_of(e.button.button, out.button)) return false;
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                const unsigned bit = 1u << e.button.button;
                // Keep getting the pointer outside the window while a button is held.
                if (down && buttons_ == 0) SDL_CaptureMouse(SDL_TRUE);
                buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
                if (!down && buttons_ == 0) SDL_CaptureMouse(SDL_FALSE);
                out.kind = down ? K::MouseDown : K::MouseUp;
                out.x = e.button.x;
                out.y = e.button.y;
                return true;
            }
            case SDL_MOUSEWHEEL: {
                if (e.wheel.y == 0) return false;
                out.kind = K::Wheel;
                out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                SDL_GetMouseState(&out.x, &out.y);
                return true;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
                out.key = key_code(e.key.keysym.sym);
                return true;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_LEAVE: out.kind = K::PointerLeft; return true;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = K::Activate; return true;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = K::Deactivate; return true;
                    case SDL_WINDOWEVENT_CLOSE: out.kind = K::CloseRequest; return true;
                    case SDL_WINDOWEVENT_MOVED:
                        position_ = {e.window.data1, e.window.data2};
                        return false;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        if (last_) Present(*last_, {TRect{0, 0, last_->width(), last_->height()}});
                        return false;
                    default: return false;
                }
            default: return false;
        }
    }

    SDL_Window* window_ = nullptr;
    const Surface* last_ = nullptr;
    bool wayland_ = false;
    bool x11_ = false;
    unsigned buttons_ = 0;
    TPoint position_;
    SDL_Cursor* cursors_[2] = {nullptr, nullptr};
    std::function<bool(int, int)> drag_area_;
#if defined(INFOFILE_X11)
    std::unique_ptr<X11Presenter> x11_present_;
#endif
};

}  // namespace

std::unique_ptr<Platform> CreatePlatform() { return std::make_unique<SdlPlatform>(); }

}  // namespace ui::sdl
