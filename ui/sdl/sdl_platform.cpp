#include "ui/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ui/exception.h"
#include "ui/pixel_buffer.h"
#include "ui/quit.h"
#include "ui/scale.h"
#if defined(_WIN32)
#  include "ui/sdl/windows_shell.h"
#endif
#include "ui/sdl/message_box_guard.h"
#if !defined(_WIN32)
#  include "ui/sdl/desktop_opener.h"
#  include "ui/sdl/wayland_probe.h"
#endif
#if defined(INFOFILE_X11)
#  include "ui/sdl/x11_errors.h"
#  include "ui/sdl/x11_motion.h"
#  include "ui/sdl/x11_present.h"
#  include "ui/sdl/x11_scale.h"
#endif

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

// How the window's pixels reach the screen, chosen once the driver is known
// and before any window exists (SDL reads the hint when it first builds a
// window surface).
void choose_presentation(const char* driver) {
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

int key_code(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_SPACE: return keys::Space;
        case SDLK_ESCAPE: return keys::Escape;
        case SDLK_RETURN: return keys::Return;
        case SDLK_UP: return keys::Up;
        case SDLK_DOWN: return keys::Down;
        case SDLK_PAGEUP: return keys::PageUp;
        case SDLK_PAGEDOWN: return keys::PageDown;
        case SDLK_HOME: return keys::Home;
        case SDLK_END: return keys::End;
        default: return 0x10000 | (sym & 0xFFFF);
    }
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
        const TRect a = asked.intersect(fits);
        if (a.empty()) continue;
        const SDL_Rect d{a.left * scale, a.top * scale, a.width() * scale, a.height() * scale};
        auto* dst_row = static_cast<std::uint8_t*>(dst->pixels) + d.y * dst->pitch + d.x * bytes;
        if (scale == 1) {
            put_pixels(d.w, d.h, surface.row(a.top) + a.left, surface.width() * 4, dst->format->format, dst_row,
                       dst->pitch);
        } else {
            scratch.resize(static_cast<std::size_t>(d.w) * d.h);
            EnlargeNearest(surface, a, scale, scratch.data(), d.w);
            put_pixels(d.w, d.h, scratch.data(), d.w * 4, dst->format->format, dst_row, dst->pitch);
        }
        rects.push_back(d);
    }
    if (SDL_MUSTLOCK(dst)) SDL_UnlockSurface(dst);
    return rects;
}

// SDL falls back to a headless driver, silently, when it cannot reach any
// display; say which one it could not reach, if one was named.
std::string UnreachableDisplayMessage() {
    std::string named;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value) named += std::string(named.empty() ? "" : ", ") + variable + "=" + value;
    }
    if (named.empty()) return "there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return "cannot reach the display to show the window on (" + named + ")";
}

// Keeps SDL's Wayland driver away from a socket that is no Wayland
// compositor: SDL would crash inside its Wayland start-up. Where SDL was
// free to choose, it is left X11 alone (it prefers X11 anyway, and tries
// Wayland only when there is no X display); where Wayland was asked for by
// name, there is no display to use. True when Wayland was ruled out.
bool avoid_broken_wayland() {
#if defined(_WIN32)
    return false;
#else
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool free_choice = !(asked && *asked);
    if (!free_choice && !std::strstr(asked, "wayland")) return false;
    if (ProbeWayland() != WaylandProbe::NotCompositor) return false;
    if (!free_choice) throw Exception(UnreachableDisplayMessage());
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    return true;
#endif
}

class SdlPlatform final : public Platform {
public:
    SdlPlatform() {
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
#if defined(_WIN32)
        // Real pixels and each monitor's own DPI, rather than the system
        // enlarging a window it believes was drawn for 96 DPI.
        SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
        // A brochure has no reason to keep the screen awake, and not asking
        // saves SDL's screen-saver calls to the X server and over D-Bus at
        // start-up.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
#if !defined(_WIN32)
        // An ending signal is the program's own quit request (ui/quit.h):
        // SDL's handlers would only leave a note the loop may miss.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#endif
#if defined(INFOFILE_X11)
        IgnoreStaleWakeupErrors();
#endif
        const bool no_wayland = avoid_broken_wayland();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            if (no_wayland) throw Exception(UnreachableDisplayMessage());
            throw Exception(std::string("cannot open a window: ") + SDL_GetError());
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        const bool headless = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (headless && !(asked && *asked)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            throw Exception(UnreachableDisplayMessage());
        }
        choose_presentation(driver ? driver : "");
        wayland_ = driver && std::strcmp(driver, "wayland") == 0;
        headless_ = headless;
#if defined(INFOFILE_X11)
        x11_ = driver && std::strcmp(driver, "x11") == 0;
        if (x11_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
    }

    ~SdlPlatform() override {
        DestroyWindow();
        for (SDL_Cursor* c : cursors_)
            if (c) SDL_FreeCursor(c);
#if defined(INFOFILE_X11)
        // Closing SDL's connections to a server that is gone ends the process
        // in Xlib with code 1; the process is ending anyway.
        if (DisplayLost()) return;
#endif
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
#if defined(INFOFILE_X11)
        RestoreXErrorHandler();
#endif
    }

    void CreateWindow(const WindowSpec& spec) override {
        logical_ = {spec.width, spec.height};
        const ScaleChoice choice = ChooseScale(scale_hints(0), spec.width, spec.height);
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
            at = PlaceWindow(TRect::xywh(usable.x, usable.y, usable.w, usable.h), spec.width * scale_,
                             spec.height * scale_);
        window_ = SDL_CreateWindow(spec.title.c_str(), at.x, at.y, spec.width * scale_, spec.height * scale_, flags);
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
        SDL_GetWindowPosition(window_, &position_.x, &position_.y);
        // Better to stop with a reason now than to run with music and no
        // window: the first frame would have nowhere to go.
        window_surface();
    }

    void DestroyWindow() override {
        if (!window_) return;
#if defined(INFOFILE_X11)
        x11_present_.reset();
        // SDL waits for the server to confirm the window is gone; a server
        // that is gone never will.
        if (DisplayLost()) {
            if (last_) last_->KeepOrEmpty();  // still mapped: the window is never destroyed
            window_ = nullptr;
            last_ = nullptr;
            return;
        }
#endif
        if (buttons_) SDL_CaptureMouse(SDL_FALSE);
        if (last_) last_->KeepOrEmpty();  // the form's pixels outlive the window
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        last_ = nullptr;
    }

    bool Present(Surface& surface, const std::vector<TRect>& areas) override {
        last_ = &surface;
        if (surface.width() <= 0 || surface.height() <= 0) return true;
        // A window whose size changed gets a new surface from SDL on the
        // next call, which frees the one the form paints into: its pixels
        // move out first.
        if (surface.lent() && window_size() != lent_size_) surface.Keep();
        SDL_Surface* dst = window_surface();
#if defined(INFOFILE_X11)
        if (!dst) {
            for (const TRect& a0 : areas) {
                const TRect a = a0.intersect(TRect{0, 0, surface.width(), surface.height()});
                if (a.empty()) continue;
                if (scale_ == 1) {
                    x11_present_->Put(surface.row(0), surface.width(), a.left, a.top, a.width(), a.height());
                    continue;
                }
                const int stride = surface.width() * scale_;
                scratch_.resize(static_cast<std::size_t>(stride) * surface.height() * scale_);
                EnlargeNearest(surface, a, scale_, scratch_.data() + a.top * scale_ * stride + a.left * scale_,
                               stride);
                x11_present_->Put(scratch_.data(), stride, a.left * scale_, a.top * scale_, a.width() * scale_,
                                  a.height() * scale_);
            }
            return true;
        }
#endif
        if (surface.lent()) {
            // Replaced all the same: what the form painted went with it.
            if (surface.row(0) != dst->pixels) {
                surface.Lose();
                return false;
            }
            std::vector<SDL_Rect> rects;
            for (const TRect& asked : areas) {
                const TRect a = asked.intersect(TRect{0, 0, surface.width(), surface.height()});
                if (!a.empty()) rects.push_back(SDL_Rect{a.left, a.top, a.width(), a.height()});
            }
            if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
            return true;
        }
        // A window surface that holds the form's pixels as they are becomes
        // where the form paints: no copy per frame, and no second 2 MB.
        if (can_lend(surface, dst)) {
            surface.Lend(static_cast<std::uint32_t*>(dst->pixels), dst->pitch / 4);
            lent_size_ = window_size();
            SDL_UpdateWindowSurface(window_);
            return true;
        }
        // The window surface's own size says how many device pixels a logical
        // one takes: scale_ here, or the output's scale where the compositor
        // hands a high-density buffer to a window sized in its own units.
        const int scale = std::max(1, std::min(dst->w / surface.width(), dst->h / surface.height()));
        const std::vector<SDL_Rect> rects = copy_scaled(surface, areas, scale, dst, scratch_);
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        return true;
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

    // SDL's queue wakes its wait from any thread, with no gap between its
    // look at the queue and the wait.
    void Wake() override {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }

    std::uint64_t NowMs() override { return SDL_GetTicks64(); }

    void SetCursor(TCursor cursor) override {
        const int index = cursor == TCursor::crHandPoint ? 1 : 0;
        if (!cursors_[index])
            cursors_[index] = SDL_CreateSystemCursor(index == 1 ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
        if (cursors_[index]) SDL_SetCursor(cursors_[index]);
    }

    // The widgets place the window in logical pixels like everything else.
    TPoint WindowPosition() override { return {ToLogical(position_.x, scale_), ToLogical(position_.y, scale_)}; }

    bool MoveWindow(int left, int top) override {
        if (wayland_ || !window_) return false;
        // A move of n logical pixels is n squares of device pixels. While the
        // left button drags, the pointer's travel inside its square since the
        // press is added, so the grabbed device pixel stays under the pointer
        // and the window moves by exactly as many device pixels as the pointer.
        const TPoint now = WindowPosition();
        TPoint to{position_.x + (left - now.x) * scale_, position_.y + (top - now.y) * scale_};
        if (buttons_ & (1u << SDL_BUTTON_LEFT)) {
            to.x += last_remainder_.x - press_remainder_.x;
            to.y += last_remainder_.y - press_remainder_.y;
        }
        // Remember where we put it at once: motion events that follow are
        // relative to this position, before the window manager confirms it.
        position_ = to;
        SDL_SetWindowPosition(window_, to.x, to.y);
        return true;
    }

    void SetDragArea(std::function<bool(int, int)> is_drag_area) override {
        drag_area_ = std::move(is_drag_area);
        // Only where programs cannot place their windows does the compositor move it.
        if (wayland_ && window_) SDL_SetWindowHitTest(window_, drag_area_ ? &SdlPlatform::hit_test : nullptr, this);
    }

    void OpenURL(const std::string& url) override {
#if defined(_WIN32)
        OpenHttpsWithShell(url);
#else
        if (!OpenWithDesktop(url)) std::fprintf(stderr, "InfoFile: cannot hand %s to xdg-open\n", url.c_str());
#endif
    }

    void MessageBox(const std::string& title, const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        // The box knows nothing of quit requests: one that comes meanwhile
        // is carried out without it, and the box goes with the program.
        quit::Blocked waiting;
        MessageBoxGuard guard;
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_);
    }

private:
    // Where the frames go: the window surface, or null when they are drawn
    // through Xlib instead. Without either the window could never show
    // anything, which is an error rather than an invisible program.
    SDL_Surface* window_surface() {
#if defined(INFOFILE_X11)
        if (x11_present_) return nullptr;
#endif
        SDL_ClearError();
        if (SDL_Surface* s = SDL_GetWindowSurface(window_)) return s;
        const std::string why = SDL_GetError();
#if defined(INFOFILE_X11)
        // A display depth SDL has no pixel format for: draw through Xlib.
        if (x11_ && (x11_present_ = X11Presenter::Create(window_))) return nullptr;
#endif
        throw Exception(std::string("cannot draw into the window (video driver ") + SDL_GetCurrentVideoDriver() +
                        "): " + (why.empty() ? "the driver gives the window no surface" : why));
    }

    static SDL_HitTestResult SDLCALL hit_test(SDL_Window*, const SDL_Point* p, void* self) {
        auto* me = static_cast<SdlPlatform*>(self);
        return me->drag_area_ && me->drag_area_(ToLogical(p->x, me->scale_), ToLogical(p->y, me->scale_))
                   ? SDL_HITTEST_DRAGGABLE
                   : SDL_HITTEST_NORMAL;
    }

    // What decides the scale on the display the window is (or will be) on.
    ScaleHints scale_hints(int display) const {
        ScaleHints hints;
        if (const char* v = std::getenv("INFOFILE_SCALE")) hints.override_value = v;
#if defined(INFOFILE_X11)
        if (x11_) {
            if (const char* v = std::getenv("GDK_SCALE")) hints.gdk_scale = v;
            hints.dpi = XftDpi();
        }
#endif
#if defined(_WIN32)
        // Per-monitor aware, the monitor's own DPI: 96 is 100 %.
        float dpi = 0;
        if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0) hints.dpi = dpi;
#endif
        // The headless drivers' made-up display is no screen to fit into.
        SDL_Rect usable{};
        if (!headless_ && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
            hints.usable_width = usable.w;
            hints.usable_height = usable.h;
        }
        return hints;
    }

#if defined(_WIN32)
    // Windows gives each monitor its own DPI: follow the window to another one.
    void follow_display() {
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (display < 0 || display == display_) return;
        display_ = display;
        const int scale = ChooseScale(scale_hints(display), logical_.x, logical_.y).scale;
        if (scale == scale_) return;
        scale_ = scale;
        SDL_SetWindowSize(window_, logical_.x * scale_, logical_.y * scale_);
        if (last_) Present(*last_, {TRect{0, 0, last_->width(), last_->height()}});
    }
#endif

    TPoint window_size() const {
        TPoint size;
        SDL_GetWindowSize(window_, &size.x, &size.y);
        return size;
    }

    // The window's memory can hold the form's pixels as they are: the same
    // size (one device pixel per logical one) and 32-bit pixels laid out as
    // the form's, whose top byte the window system ignores.
    static bool can_lend(const Surface& surface, const SDL_Surface* dst) {
        const Uint32 f = dst->format->format;
        return (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) && dst->w == surface.width() &&
               dst->h == surface.height() && dst->pitch % 4 == 0 && !SDL_MUSTLOCK(dst);
    }

    // Device pixels to logical ones; remembers where in its square the
    // pointer is, for exact drags.
    void pointer(int device_x, int device_y, InputEvent& out) {
        out.x = ToLogical(device_x, scale_);
        out.y = ToLogical(device_y, scale_);
        last_remainder_ = {device_x - out.x * scale_, device_y - out.y * scale_};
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
            case SDL_QUIT: out.kind = K::Quit; return true;
#if defined(INFOFILE_X11)
            case SDL_SYSWMEVENT:
                // While a button is held the program may be dragging its own
                // window: take every motion as the server reported it.
                if (int x = 0, y = 0; x11_ && buttons_ != 0 && RawPointerMotion(e.syswm.msg, &x, &y)) {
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
                        if (last_ && !Present(*last_, {TRect{0, 0, last_->width(), last_->height()}})) {
                            out.kind = K::RepaintAll;
                            return true;
                        }
                        return false;
                    default: return false;
                }
            default: return false;
        }
    }

    SDL_Window* window_ = nullptr;
    Surface* last_ = nullptr;
    TPoint lent_size_;  // the window's size when the form's surface moved into its memory
    std::vector<std::uint32_t> scratch_;  // one enlarged area on its way to the screen
    int scale_ = 1;
    TPoint logical_;  // the window's size in logical pixels
    TPoint last_remainder_;   // device pixels into its logical pixel, of the last pointer event
    TPoint press_remainder_;  // the same at the last left press
#if defined(_WIN32)
    int display_ = 0;
#endif
    bool headless_ = false;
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

void PrepareDisplay() {
#if defined(INFOFILE_X11)
    WatchForDisplayLoss();
#endif
#if !defined(_WIN32)
    SkipComposeTable();
#endif
#if defined(INFOFILE_X11)
    AskXftDpiEarly();
#endif
}

}  // namespace ui::sdl
