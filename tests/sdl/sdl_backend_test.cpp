// The SDL backend on SDL's headless video driver: what the window shows is
// exactly what the widget layer painted, and a machine without a display is
// told so instead of running invisibly.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
    auto platform = ui::sdl::create_platform();
    TInfofileForm form(nullptr);
    platform->create_window(ui::WindowSpec{"InfoFile", form.ClientWidth(), form.ClientHeight(),
                                          ui::load_picture("infofile.png", infofile::resource_lookup)});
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
    platform->destroy_window();
}

SDL_Window* the_window() {
    for (Uint32 id = 1; id < 100; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

void push_button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(the_window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void push_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(the_window());
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

// Hands the form every event the platform has, as the message loop does;
// seen collects the pointer events among them.
void pump(ui::Platform& platform, ui::TForm& form, std::vector<ui::InputEvent>* seen = nullptr) {
    using K = ui::InputEvent::Kind;
    ui::InputEvent e;
    for (;;) {
        if (!platform.wait_event(e, 0)) {
            // A wait of 0 ms may end after an event of its own (a repaint)
            // while more are queued.
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) continue;
            break;
        }
        const bool pointer = e.kind == K::MouseMove || e.kind == K::MouseDown || e.kind == K::MouseUp;
        if (seen && pointer) seen->push_back(e);
        form.HandleInput(e);
    }
    form.Update();
}

// The form paints straight into the window's own memory; what the window
// shows must still be what a form painted with no window at all shows, as
// the window's size changes under it and after the window is gone.
TEST(WindowMemory, TheFormPaintsIntoTheWindowAndKeepsItsPixelsAcrossSurfaceChanges) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto platform = ui::sdl::create_platform();
    TInfofileForm form(nullptr), reference(nullptr);
    platform->create_window(ui::WindowSpec{"InfoFile", form.ClientWidth(), form.ClientHeight(), {}});
    form.AttachPlatform(platform.get());
    form.PaintAll();
    reference.PaintAll();
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);
    // Differences from the reference: in what the window shows, and in what
    // the form holds.
    auto differences = [&] {
        SDL_Surface* shown = SDL_GetWindowSurface(window);
        int shown_diff = 0, held_diff = 0;
        for (int y = 0; y < 633; ++y)
            for (int x = 0; x < 802; ++x) {
                const std::uint32_t want = reference.GetSurface().pixel(x, y);
                shown_diff += window_pixel(shown, x, y) != want;
                held_diff += form.GetSurface().pixel(x, y) != want;
            }
        return std::pair{shown_diff, held_diff};
    };
    const std::pair no_difference{0, 0};
    auto both = [&](auto change) {
        change(form);
        change(reference);
        form.Update();
        reference.Update();
    };
    EXPECT_TRUE(form.GetSurface().lent()) << "the dummy driver's surface has the form's own pixel layout";
    EXPECT_EQ(differences(), no_difference);

    both([](TInfofileForm& f) { f.ConcursosButtonClick(f.ConcursosButton); });
    both([](TInfofileForm& f) { f.FlatScrollBarScroll(f.ConcursosScrollBox->ScrollBar(), 7); });
    EXPECT_EQ(differences(), no_difference) << "after a page and a scroll";

    // A size change makes SDL replace the window's surface: here a frame
    // goes out before the platform has seen the event that says so.
    SDL_SetWindowSize(window, 900, 700);
    both([](TInfofileForm& f) { f.ProgramaButtonClick(f.ProgramaButton); });
    pump(*platform, form);
    EXPECT_FALSE(form.GetSurface().lent()) << "a larger window's memory cannot hold the form as it is";
    EXPECT_EQ(differences(), no_difference) << "larger";

    SDL_SetWindowSize(window, 802, 633);
    pump(*platform, form);
    EXPECT_TRUE(form.GetSurface().lent());
    both([](TInfofileForm& f) { f.LocalizacionButtonClick(f.LocalizacionButton); });
    EXPECT_EQ(differences(), no_difference) << "its own size again";

    form.AttachPlatform(nullptr);
    platform->destroy_window();
    EXPECT_FALSE(form.GetSurface().lent());
    int held_diff = 0;
    for (int y = 0; y < 633; ++y)
        for (int x = 0; x < 802; ++x) held_diff += form.GetSurface().pixel(x, y) != reference.GetSurface().pixel(x, y);
    EXPECT_EQ(held_diff, 0) << "the form's pixels outlive the window";
}

class ScaledWindow : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("INFOFILE_SCALE", "2", 1);
        platform = ui::sdl::create_platform();
        form = std::make_unique<TInfofileForm>(nullptr);
        platform->create_window(ui::WindowSpec{"InfoFile", form->ClientWidth(), form->ClientHeight(), {}});
        form->AttachPlatform(platform.get());
        form->PaintAll();
    }
    void TearDown() override {
        form->AttachPlatform(nullptr);
        platform->destroy_window();
        unsetenv("INFOFILE_SCALE");
    }
    std::unique_ptr<ui::Platform> platform;
    std::unique_ptr<TInfofileForm> form;
};

TEST_F(ScaledWindow, EveryPixelIsATwoByTwoSquareOfWhatWasPainted) {
    // A partial repaint as well: a page shown after the first full frame.
    form->ConcursosButtonClick(form->ConcursosButton);
    form->Update();
    form->FlatScrollBarScroll(form->ConcursosScrollBox->ScrollBar(), 7);
    form->Update();
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 1604);
    EXPECT_EQ(h, 1266);
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->w, 1604);
    const ui::Surface& painted = form->GetSurface();
    int differing = 0;
    for (int y = 0; y < 1266; ++y)
        for (int x = 0; x < 1604; ++x) differing += window_pixel(shown, x, y) != painted.pixel(x / 2, y / 2);
    EXPECT_EQ(differing, 0);
}

TEST_F(ScaledWindow, PointerPositionsArriveInWindowPixels) {
    std::vector<ui::InputEvent> seen;
    // The competitions button's top row at x = 60 (its left column lies
    // under a decorative panel): the device square of (60, 438) starts at
    // (120, 876); one device pixel up is the background above it.
    const int bx = 60, by = form->ConcursosButton->FormRect().Top;
    ASSERT_EQ(form->ControlAt(bx, by), form->ConcursosButton);
    push_motion(2 * bx + 1, 2 * by - 1);
    push_button(SDL_MOUSEBUTTONDOWN, 2 * bx + 1, 2 * by - 1);
    push_button(SDL_MOUSEBUTTONUP, 2 * bx + 1, 2 * by - 1);
    pump(*platform, *form, &seen);
    EXPECT_FALSE(form->ConcursosScrollBox->Visible()) << "a click just above the button";
    push_motion(2 * bx, 2 * by);
    push_button(SDL_MOUSEBUTTONDOWN, 2 * bx, 2 * by);
    push_button(SDL_MOUSEBUTTONUP, 2 * bx + 1, 2 * by + 1);
    pump(*platform, *form, &seen);
    EXPECT_TRUE(form->ConcursosScrollBox->Visible()) << "a click on its first pixel";
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].x, bx);
    EXPECT_EQ(seen[0].y, by - 1);
    EXPECT_EQ(seen[5].x, bx);
    EXPECT_EQ(seen[5].y, by);
    // Left of the window by one device pixel is left of it by one logical pixel.
    push_motion(-1, -3);
    pump(*platform, *form, &seen);
    EXPECT_EQ(seen.back().x, -1);
    EXPECT_EQ(seen.back().y, -2);
}

TEST_F(ScaledWindow, DraggingTheStripMovesTheWindowByTheDevicePixelsThePointerTravels) {
    SDL_Window* window = the_window();
    struct Step {
        int dx, dy;
    };
    // Odd travels and a grab in the second device pixel of its square.
    for (const Step travel : {Step{21, 11}, Step{-3, 5}, Step{1, -1}}) {
        int x0 = 0, y0 = 0;
        SDL_GetWindowPosition(window, &x0, &y0);
        const int gx = 201, gy = 31;  // on the strip, left of the caption
        push_motion(gx, gy);
        push_button(SDL_MOUSEBUTTONDOWN, gx, gy);
        pump(*platform, *form);
        ASSERT_TRUE(form->kpTitleBar->Dragging());
        // A hand's moves: each relative to where the window has got to.
        int wx = x0, wy = y0;
        for (int part = 1; part <= 2; ++part) {
            const int sx = x0 + gx + travel.dx * part / 2, sy = y0 + gy + travel.dy * part / 2;
            push_motion(sx - wx, sy - wy);
            pump(*platform, *form);
            SDL_GetWindowPosition(window, &wx, &wy);
        }
        push_button(SDL_MOUSEBUTTONUP, x0 + gx + travel.dx - wx, y0 + gy + travel.dy - wy);
        pump(*platform, *form);
        EXPECT_EQ(wx - x0, travel.dx);
        EXPECT_EQ(wy - y0, travel.dy);
    }
}

// Without a display SDL would silently run the window on a headless
// driver; the error must say which display it could not reach, and only
// claim none was named when none was.
struct MissingDisplay {
    const char* name;
    const char* display;          // DISPLAY, or null for unset
    const char* wayland_display;  // WAYLAND_DISPLAY, or null for unset
    const char* said;             // part of the message
};

void PrintTo(const MissingDisplay& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public testing::TestWithParam<MissingDisplay> {};

TEST_P(NoDisplay, IsAClearError) {
    const MissingDisplay& c = GetParam();
    unsetenv("SDL_VIDEODRIVER");
    for (auto [variable, value] : {std::pair{"DISPLAY", c.display}, std::pair{"WAYLAND_DISPLAY", c.wayland_display}}) {
        if (value) {
            setenv(variable, value, 1);
        } else {
            unsetenv(variable);
        }
    }
    try {
        auto platform = ui::sdl::create_platform();
        FAIL() << "a platform without any display was created";
    } catch (const ui::Exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        if (c.display || c.wayland_display) {
            EXPECT_EQ(text.find("is set"), std::string::npos) << text;
        }
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplay,
    testing::Values(MissingDisplay{"none_named", nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
                    MissingDisplay{"x_display_unreachable", ":9876", nullptr, "DISPLAY=:9876"},
                    MissingDisplay{"wayland_display_unreachable", nullptr, "no-such-wayland-display",
                                   "WAYLAND_DISPLAY=no-such-wayland-display"}),
    [](const testing::TestParamInfo<MissingDisplay>& info) { return std::string(info.param.name); });

}  // namespace
