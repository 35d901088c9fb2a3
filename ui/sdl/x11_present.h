// Drawing straight through Xlib, for the X displays SDL has no window
// surface for. Kept apart so that Xlib's macros stay out of the backend.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace ui::sdl {

// SDL's software framebuffer knows only the pixel layouts it has names for;
// an 8-bit TrueColor visual (blue in the top two bits, as Xvfb's is) is not
// one of them, and SDL_GetWindowSurface fails there. This puts ARGB pixels
// on such a window by packing each one into the visual's own masks.
class X11Presenter {
public:
    // Null unless `window` is an X11 window on a TrueColor or DirectColor
    // visual.
    static std::unique_ptr<X11Presenter> create(SDL_Window* window);
    ~X11Presenter();

    // Copies the rectangle (left, top, width, height) of an ARGB image whose
    // rows are `stride` pixels apart to the same place in the window.
    void put(const std::uint32_t* argb, int stride, int left, int top, int width, int height);

    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

private:
    struct State;
    explicit X11Presenter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace ui::sdl
