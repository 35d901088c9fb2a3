#include "ui/sdl/x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace ui::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Where an 8-bit channel goes within a mask: scaled to the mask's width,
// to the nearest level (with 2 or 3 bits a channel, truncating would
// darken everything by up to half a level), then shifted to its place.
struct Channel {
    unsigned levels = 0;  // the highest value the mask holds, once shifted down
    int shift = 0;

    explicit Channel(unsigned long mask) {
        if (mask == 0) return;
        while ((mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        int bits = 0;
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
        // A mask wider than 8 bits (30-bit colour) gets the 8 in its top bits.
        if (bits > 8) {
            shift += bits - 8;
            bits = 8;
        }
        levels = (1u << bits) - 1;
    }

    unsigned long pack(std::uint32_t value) const {
        return static_cast<unsigned long>(((value & 0xFF) * levels + 127) / 255) << shift;
    }
};

}  // namespace

struct X11Presenter::State {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;  // the whole window, reused for every present
    Channel red{0}, green{0}, blue{0};
};

std::unique_ptr<X11Presenter> X11Presenter::create(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes) || attributes.visual == nullptr) return nullptr;
    Visual* visual = attributes.visual;
    // Colour-mapped visuals would need a colormap of our own; not these.
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) return nullptr;

    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (image == nullptr) return nullptr;
    image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line), height));
    if (image->data == nullptr) {
        XDestroyImage(image);
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->display = display;
    state->window = xwindow;
    state->gc = XCreateGC(display, xwindow, 0, nullptr);
    state->image = image;
    state->red = Channel(visual->red_mask);
    state->green = Channel(visual->green_mask);
    state->blue = Channel(visual->blue_mask);
    return std::unique_ptr<X11Presenter>(new X11Presenter(std::move(state)));
}

X11Presenter::X11Presenter(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Presenter::~X11Presenter() {
    if (state_->gc) XFreeGC(state_->display, state_->gc);
    XDestroyImage(state_->image);  // frees the pixels too
}

void X11Presenter::put(const std::uint32_t* argb, int stride, int left, int top, int width, int height) {
    State& s = *state_;
    if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > s.image->width ||
        top + height > s.image->height)
        return;
    for (int y = top; y < top + height; ++y) {
        const std::uint32_t* from = argb + static_cast<std::size_t>(y) * stride;
        for (int x = left; x < left + width; ++x) {
            const std::uint32_t p = from[x];
            XPutPixel(s.image, x, y, s.red.pack(p >> 16) | s.green.pack(p >> 8) | s.blue.pack(p));
        }
    }
    XPutImage(s.display, s.window, s.gc, s.image, left, top, left, top, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFlush(s.display);
}

#else  // SDL without X11

struct X11Presenter::State {};
std::unique_ptr<X11Presenter> X11Presenter::create(SDL_Window*) { return nullptr; }
X11Presenter::X11Presenter(std::unique_ptr<State> state) : state_(std::move(state)) {}
X11Presenter::~X11Presenter() = default;
void X11Presenter::put(const std::uint32_t*, int, int, int, int, int) {}

#endif

}  // namespace ui::sdl
