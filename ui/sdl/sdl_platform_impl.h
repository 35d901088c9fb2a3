// The SDL backend's one class, private to ui/sdl/. Its members are defined
// by concern, one file each:
//
//   sdl_platform.cpp  start-up and shutdown: which video driver, SDL's hints
//   sdl_window.cpp    the window: creation, placement, moves, the drag area
//   sdl_present.cpp   how a frame reaches the screen (one decision, two ways)
//   sdl_input.cpp     SDL events become InputEvents: keys, buttons, pointer
//   sdl_scale.cpp     the scale from the desktop's density, and following it
//   sdl_desktop.cpp   cursors, the web link, message boxes
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/platform.h"
#include "ui/scale.h"
#if defined(INFOFILE_X11)
#  include "ui/sdl/x11_present.h"
#endif

namespace ui::sdl {

class SdlPlatform final : public Platform {
public:
    SdlPlatform();
    ~SdlPlatform() override;

    void create_window(const WindowSpec& spec) override;
    void destroy_window() override;
    bool present(Surface& surface, const std::vector<TRect>& areas) override;
    bool wait_event(InputEvent& out, int timeout_ms) override;
    void wake() override;
    std::uint64_t now_ms() override;
    void set_cursor(TCursor cursor) override;
    TPoint window_position() override;
    bool move_window(int left, int top) override;
    void set_drag_area(std::function<bool(int, int)> is_drag_area) override;
    void open_url(const std::string& url) override;
    void message_box(const std::string& title, const std::string& text) override;

private:
    // --- the window (sdl_window.cpp)
    TPoint window_size() const;
    static SDL_HitTestResult SDLCALL hit_test(SDL_Window*, const SDL_Point* p, void* self);

    // --- presenting (sdl_present.cpp)
    SDL_Surface* window_surface();
    bool present_in_window_memory(Surface& surface, const SDL_Surface& window_pixels,
                                  const std::vector<TRect>& areas);
    void present_copy(const Surface& surface, SDL_Surface* window_pixels, const std::vector<TRect>& areas);
    // Shows all of the last frame again, after the window system lost it;
    // false when its pixels went with the window's memory.
    bool present_last_again();

    // --- input (sdl_input.cpp)
    bool translate(const SDL_Event& e, InputEvent& out);
    void pointer(int device_x, int device_y, InputEvent& out);

    // --- scale (sdl_scale.cpp)
    ScaleHints scale_hints(int display) const;
#if defined(_WIN32)
    void follow_display();
#endif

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

// Which framebuffer SDL gives the window on `driver`: plain memory where the
// driver has one, else its renderer's texture. Call before the first window.
void choose_framebuffer(const char* driver);

}  // namespace ui::sdl
