// SDL's events become the widget layer's InputEvents (ui/platform.h): keys,
// buttons and modifiers in its own terms, pointer positions in logical
// pixels. The window events that need a frame shown again are answered
// here too.
#include "ui/sdl/sdl_platform_impl.h"
#if defined(INFOFILE_X11)
#  include "ui/sdl/x11_motion.h"
#endif

namespace ui::sdl {
namespace {

int key_code(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_SPACE: return keys::kSpace;
        case SDLK_ESCAPE: return keys::kEscape;
        case SDLK_RETURN: return keys::kReturn;
        case SDLK_UP: return keys::kUp;
        case SDLK_DOWN: return keys::kDown;
        case SDLK_PAGEUP: return keys::kPageUp;
        case SDLK_PAGEDOWN: return keys::kPageDown;
        case SDLK_HOME: return keys::kHome;
        case SDLK_END: return keys::kEnd;
        default: return 0x10000 | (sym & 0xFFFF);
    }
}

bool button_of(Uint8 b, TMouseButton& out) {
    switch (b) {
        case SDL_BUTTON_LEFT: out = TMouseButton::mbLeft; return true;
        case SDL_BUTTON_RIGHT: out = TMouseButton::mbRight; return true;
        case SDL_BUTTON_MIDDLE: out = TMouseButton::mbMiddle; return true;
        default: return false;
    }
}

TShiftState modifiers() {
    TShiftState s;
    const SDL_Keymod m = SDL_GetModState();
    if (m & KMOD_SHIFT) s.Bits |= TShiftState::Shift;
    if (m & KMOD_CTRL) s.Bits |= TShiftState::Ctrl;
    if (m & KMOD_ALT) s.Bits |= TShiftState::Alt;
    return s;
}

}  // namespace

bool SdlPlatform::wait_event(InputEvent& out, int timeout_ms) {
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

// SDL's queue wakes its wait from any thread, with no gap between its
// look at the queue and the wait.
void SdlPlatform::wake() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

std::uint64_t SdlPlatform::now_ms() { return SDL_GetTicks64(); }

// Device pixels to logical ones; remembers where in its square the
// pointer is, for exact drags.
void SdlPlatform::pointer(int device_x, int device_y, InputEvent& out) {
    out.x = to_logical(device_x, scale_);
    out.y = to_logical(device_y, scale_);
    last_remainder_ = {device_x - out.x * scale_, device_y - out.y * scale_};
}

bool SdlPlatform::translate(const SDL_Event& e, InputEvent& out) {
    using K = InputEvent::Kind;
    out = InputEvent{};
    out.shift = modifiers();
    switch (e.type) {
        case SDL_QUIT: out.kind = K::Quit; return true;
#if defined(INFOFILE_X11)
        case SDL_SYSWMEVENT:
            // While a button is held the program may be dragging its own
            // window: take every motion as the server reported it.
            if (int x = 0, y = 0; x11_ && buttons_ != 0 && raw_pointer_motion(e.syswm.msg, &x, &y)) {
                out.kind = K::MouseMove;
                pointer(x, y, out);
                return true;
            }
            return false;
#endif
        case SDL_MOUSEMOTION:
            if (x11_ && buttons_ != 0) return false;  // came as a raw motion already
            out.kind = K::MouseMove;
            pointer(e.motion.x, e.motion.y, out);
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
            pointer(e.button.x, e.button.y, out);
            if (down && e.button.button == SDL_BUTTON_LEFT) press_remainder_ = last_remainder_;
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.y == 0) return false;
            out.kind = K::Wheel;
            out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            pointer(x, y, out);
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
#if defined(_WIN32)
                    follow_display();
#endif
                    return false;
#if defined(_WIN32)
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    follow_display();
                    return false;
#endif
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (present_last_again()) return false;
                    out.kind = K::RepaintAll;
                    return true;
                default: return false;
            }
        default: return false;
    }
}

}  // namespace ui::sdl
