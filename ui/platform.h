// What the widget layer needs from the windowing system. The SDL backend
// (ui/sdl/) implements it today; a Windows backend can sit beside it, and
// tests use the recording NullPlatform (ui/null_platform.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/pixels.h"
#include "ui/surface.h"
#include "ui/types.h"

namespace ui {

// Input recorded as plain data by the backend, acted on by the form.
struct InputEvent {
    enum class Kind {
        MouseMove,     // x, y: pointer in window coordinates (may lie outside while a button is held)
        MouseDown,     // x, y, button
        MouseUp,       // x, y, button
        Wheel,         // x, y, wheel (notches, positive = away from the user)
        PointerLeft,   // the pointer left the window
        KeyDown,       // key
        KeyUp,         // key
        Activate,      // the window became the active one
        Deactivate,    // another window became active
        CloseRequest,  // the desktop asked the window to close
        Quit,          // the program was asked to end (ui/quit.h): the loop ends, whatever the window would say
        RepaintAll,    // what the window showed is lost: paint all of it again
    };
    Kind kind = Kind::MouseMove;
    int x = 0;
    int y = 0;
    TMouseButton button = TMouseButton::mbLeft;
    int wheel = 0;
    int key = 0;
    TShiftState shift;
};

struct WindowSpec {
    std::string title;  // what the taskbar shows
    int width = 0;
    int height = 0;
    Pixels icon;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Creates and shows the window without a system frame, centred in the
    // desktop's work area where it fits, else against its left or top edge
    // (place_window); on Wayland and the headless drivers the placing is
    // left to SDL and the window system.
    virtual void create_window(const WindowSpec& spec) = 0;
    virtual void destroy_window() = 0;
    // Puts the finished pixels of the given areas on screen. Where the
    // window's own memory can hold the surface as it is, the surface moves
    // there (Surface::lend) and later frames need no copy. False when that
    // memory was replaced under the surface and its pixels are lost: the
    // caller paints everything and presents again.
    virtual bool present(Surface& surface, const std::vector<TRect>& areas) = 0;
    // Waits up to timeout_ms (-1: forever) for one event; false when none came.
    virtual bool wait_event(InputEvent& event, int timeout_ms) = 0;
    // Makes a wait_event under way, or the next one, return a Quit event.
    // Safe from any thread, at any time while the platform exists.
    virtual void wake() = 0;
    virtual std::uint64_t now_ms() = 0;
    virtual void set_cursor(TCursor cursor) = 0;
    virtual TPoint window_position() = 0;
    // Places the window; false where programs cannot place windows (Wayland).
    virtual bool move_window(int left, int top) = 0;
    // Where the window system itself moves the window (Wayland): the area
    // where a left press starts a move, in window coordinates.
    virtual void set_drag_area(std::function<bool(int x, int y)> is_drag_area) = 0;
    // Hands the address to the desktop's opener as one argument; returns at once.
    virtual void open_url(const std::string& url) = 0;
    virtual void message_box(const std::string& title, const std::string& text) = 0;
};

}  // namespace ui
