// The SDL backend on SDL's headless video driver: what the window shows is
// exactly what the widget layer painted, and a machine without a display is
// told so instead of running invisibly.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ui/exception.h"
#include "ui/resource.h"
#include "ui/sdl/sdl_platform.h"
#include "window/UnitInfoFile.h"
#include "window/embedded.h"

namespace {

std::uint32_t window_pixel(SDL_Surface* s, int x, int y) {
    std::uint32_t argb = 0;
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    SDL_ConvertPixels(1, 1, s->format->format, row + x * s->format->BytesPerPixel, s->pitch,
                      SDL_PIXELFORMAT_ARGB8888, &argb, 4);
    return argb | 0xFF000000u;
}

TEST(SdlBackend, TheWindowShowsExactlyWhatWasPainted) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto platform = ui::sdl::CreatePlatform();
    TInfofileForm form(nullptr);
    platform->CreateWindow(ui::WindowSpec{"InfoFile", form.ClientWidth(), form.ClientHeight(),
                                          ui::LoadPicture("infofile.png", infofile::resource_lookup)});
    form.AttachPlatform(platform.get());
    form.PaintAll();
    // A page with text, then one more partial repaint through dirty areas.
    form.ProgramaButtonClick(form.ProgramaButton);
    form.Update();

    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 802);
    EXPECT_EQ(h, 633);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "InfoFile");
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE);
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    ASSERT_NE(shown, nullptr);
    const ui::Surface& painted = form.GetSurface();
    int differing = 0;
    for (int y = 0; y < 633; ++y)
        for (int x = 0; x < 802; ++x) differing += window_pixel(shown, x, y) != painted.pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(window_pixel(shown, 400, 632), 0xFF000000u) << "the bottom row is black";
    form.AttachPlatform(nullptr);
    platform->DestroyWindow();
}

TEST(SdlBackend, NoDisplayIsAClearError) {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    try {
        auto platform = ui::sdl::CreatePlatform();
        FAIL() << "a platform without any display was created";
    } catch (const ui::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no display"), std::string::npos) << e.what();
    }
}

}  // namespace
