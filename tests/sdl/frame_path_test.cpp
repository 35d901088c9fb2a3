// The one decision of how a frame reaches the screen, for window pixels of
// each layout a display may give: into the window's own memory only where
// that memory holds the form's pixels exactly as they are, a copy otherwise.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ui/sdl/frame_path.h"

namespace {

using ui::sdl::FramePath;

constexpr int kW = 8, kH = 6;

struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Owned = std::unique_ptr<SDL_Surface, FreeSurface>;

struct Case {
    std::string name;
    int width, height;  // of the window's pixels; the form is kW x kH
    Uint32 format;
    int extra_pitch;  // bytes beyond the row's pixels
    FramePath expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChooseFramePath : public testing::TestWithParam<Case> {};

TEST_P(ChooseFramePath, ForTheWindowsPixels) {
    const Case& c = GetParam();
    const int bytes = SDL_BYTESPERPIXEL(c.format);
    const int pitch = c.width * bytes + c.extra_pitch;
    std::vector<std::uint8_t> memory(static_cast<std::size_t>(pitch) * c.height);
    Owned window(SDL_CreateRGBSurfaceWithFormatFrom(memory.data(), c.width, c.height, bytes * 8, pitch, c.format));
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ui::Surface form(kW, kH);
    EXPECT_EQ(ui::sdl::choose_frame_path(form, window.get()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ChooseFramePath,
    testing::Values(Case{"XRGB", kW, kH, SDL_PIXELFORMAT_RGB888, 0, FramePath::WindowMemory},
                    Case{"ARGB", kW, kH, SDL_PIXELFORMAT_ARGB8888, 0, FramePath::WindowMemory},
                    Case{"PaddedRows", kW, kH, SDL_PIXELFORMAT_RGB888, 8, FramePath::WindowMemory},
                    Case{"RowsOffWordBoundaries", kW, kH, SDL_PIXELFORMAT_RGB888, 2, FramePath::Copy},
                    Case{"OtherByteOrder", kW, kH, SDL_PIXELFORMAT_BGR888, 0, FramePath::Copy},
                    Case{"SixteenBit", kW, kH, SDL_PIXELFORMAT_RGB565, 0, FramePath::Copy},
                    Case{"TwentyFourBit", kW, kH, SDL_PIXELFORMAT_RGB24, 0, FramePath::Copy},
                    Case{"TwiceTheSize", 2 * kW, 2 * kH, SDL_PIXELFORMAT_RGB888, 0, FramePath::Copy},
                    Case{"Smaller", kW - 1, kH, SDL_PIXELFORMAT_RGB888, 0, FramePath::Copy}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(FramePath, WithoutAWindowSurfaceIsACopyThroughXlib) {
    ui::Surface form(kW, kH);
    EXPECT_EQ(ui::sdl::choose_frame_path(form, nullptr), FramePath::Copy);
}

// A form already in the window's memory stays there even when that memory
// was replaced by one it could not move into: presenting there is what
// finds the loss and has everything painted again.
TEST(FramePath, ALentFormStaysInTheWindowsMemoryWhenThatMemoryIsReplaced) {
    std::vector<std::uint32_t> lent(kW * kH);
    ui::Surface form(kW, kH);
    form.lend(lent.data(), kW);
    Owned replaced(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 16, SDL_PIXELFORMAT_RGB565));
    ASSERT_NE(replaced, nullptr) << SDL_GetError();
    EXPECT_EQ(ui::sdl::choose_frame_path(form, replaced.get()), FramePath::WindowMemory);
    form.keep();
}

}  // namespace
