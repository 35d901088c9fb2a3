// Which scale the window gets, and how its pixels are enlarged.
#include <gtest/gtest.h>

#include <vector>

#include "ui/scale.h"

namespace {

// The sources are tried in order: a valid override, then GDK_SCALE, then dpi divided by 96 and
// rounded to nearest, held to 1 through 3. The result then drops until the window fits the usable
// area, stopping at 1. A rejected override leaves a note and the next source decides, whereas a
// bad GDK_SCALE or a scale lowered to fit leaves none.
TEST(Scale, ChosenFromTheDesktopAndFittedToTheScreen) {
    struct Case {
        const char* name;
        ui::ScaleHints hints;
        int scale;
        bool note;  // a diagnostic says what was ignored
    };
    // The default screen holds the window even at scale 3 (2406 by 1899), so rows that give no
    // size test the choice of scale alone.
    auto hints = [](std::string override_value, std::string gdk, double dpi, int w = 3840, int h = 2160) {
        ui::ScaleHints s;
        s.override_value = std::move(override_value);
        s.gdk_scale = std::move(gdk);
        s.dpi = dpi;
        s.usable_width = w;
        s.usable_height = h;
        return s;
    };
    // 120 / 96 is 1.25 and gives 1, while 144 / 96 is 1.5 and gives 2. The huge dpi values guard
    // the conversion to an integer: 1e20 / 96 overflows 32 bits and 9e20 / 96 overflows 64, so the
    // limit of 3 has to apply before any cast.
    const Case cases[] = {
        {"nothing known", hints("", "", 0), 1, false},
        {"96 dpi", hints("", "", 96), 1, false},
        {"120 dpi rounds down", hints("", "", 120), 1, false},
        {"144 dpi rounds up", hints("", "", 144), 2, false},
        {"192 dpi", hints("", "", 192), 2, false},
        {"288 dpi", hints("", "", 288), 3, false},
        {"480 dpi is at most 3", hints("", "", 480), 3, false},
        {"1e20 dpi is at most 3", hints("", "", 1e20), 3, false},
        {"9e20 dpi is at most 3", hints("", "", 9e20), 3, false},
        {"largest dpi is at most 3", hints("", "", 1.7e308), 3, false},
        {"72 dpi is at least 1", hints("", "", 72), 1, false},
        {"GDK_SCALE over dpi", hints("", "1", 192), 1, false},
        {"GDK_SCALE alone", hints("", "2", 0), 2, false},
        {"GDK_SCALE not a number", hints("", "2x", 192), 2, false},
        {"override over everything", hints("3", "1", 96), 3, false},
        {"override to 1", hints("1", "2", 192), 1, false},
        {"override 0 ignored", hints("0", "", 192), 2, true},
        {"override 4 ignored", hints("4", "", 96), 1, true},
        {"override words ignored", hints("two", "", 288), 3, true},
        {"override negative ignored", hints("-2", "", 0), 1, true},
        {"exactly fits at 2", hints("", "", 192, 1604, 1266), 2, false},
        {"one pixel short falls back", hints("", "", 192, 1604, 1265), 1, false},
        {"3 does not fit, 2 does", hints("3", "", 0, 1920, 1400), 2, false},
        {"nothing fits: still 1", hints("", "", 288, 640, 480), 1, false},
        {"unknown screen: no fitting", hints("", "", 288, 0, 0), 3, false},
    };
    for (const Case& c : cases) {
        // 802 by 633 is the window at scale 1, so scale 2 needs 1604 by 1266, the exact-fit row.
        const ui::ScaleChoice got = ui::choose_scale(c.hints, 802, 633);
        EXPECT_EQ(got.scale, c.scale) << c.name;
        EXPECT_EQ(!got.note.empty(), c.note) << c.name << ": '" << got.note << "'";
    }
}

// Centred along each side the window fits in, against the work area's
// left or top edge otherwise: never above or left of it, where a borderless
// window could be neither moved nor closed.
TEST(Scale, TheWindowIsPlacedInsideTheWorkArea) {
    struct Case {
        const char* name;
        ui::TRect work_area;
        ui::TPoint at;
    };
    // Offsets count from the work area's own corner, and an odd remainder rounds down: the second
    // screen gives -1280 + (1280 - 802) / 2 = -1041 across and (1024 - 633) / 2 = 195 down.
    const Case cases[] = {
        {"fits: centred", ui::TRect::Bounds(0, 0, 1920, 1080), {559, 223}},
        {"fits exactly", ui::TRect::Bounds(0, 0, 802, 633), {0, 0}},
        {"640 x 480: top-left", ui::TRect::Bounds(0, 0, 640, 480), {0, 0}},
        {"1024 x 600 netbook: centred across, at the top", ui::TRect::Bounds(0, 0, 1024, 600), {111, 0}},
        {"too narrow only: at the left, centred down", ui::TRect::Bounds(0, 0, 800, 800), {0, 83}},
        {"a panel above: below it", ui::TRect::Bounds(0, 32, 1024, 568), {111, 32}},
        {"a panel on the left, short screen", ui::TRect::Bounds(48, 0, 976, 600), {135, 0}},
        {"a second screen left of the first", ui::TRect::Bounds(-1280, 0, 1280, 1024), {-1041, 195}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::place_window(c.work_area, 802, 633), c.at) << c.name;
    }
}

TEST(Scale, EnlargesEachPixelToASquareAndTouchesNothingElse) {
    // Three by two, every pixel different; the area is the right two columns.
    ui::Surface src(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) src.row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x);
    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        const ui::TRect area{1, 0, 3, 2};
        const int stride = area.Width() * scale + 5;  // rows wider than the area
        // The filler has alpha 0xDE and the source pixels 0xFF, so a stray write past the enlarged
        // area always shows.
        std::vector<std::uint32_t> dst(static_cast<std::size_t>(stride) * 2 * scale, 0xDEADBEEFu);
        ui::enlarge_nearest(src, area, scale, dst.data(), stride);
        for (int y = 0; y < 2 * scale; ++y)
            for (int x = 0; x < stride; ++x) {
                // Dividing by the scale maps a block back to its source pixel: at scale 3, x = 4
                // reads column 1 + 4 / 3 = 2. The row needs no offset because the area starts at
                // row 0.
                const std::uint32_t want =
                    x < area.Width() * scale ? src.pixel(area.Left + x / scale, y / scale) : 0xDEADBEEFu;
                ASSERT_EQ(dst[static_cast<std::size_t>(y) * stride + x], want) << x << "," << y;
            }
    }
}

// Negative positions must round down too. Plain integer division would turn -1 at scale 2 into 0,
// putting a point just outside the window on its first column. At the other end 1603, the last
// device column at scale 2, gives 801, the last logical one.
TEST(Scale, DevicePixelsToLogicalRoundDown) {
    struct Case {
        int device, scale, logical;
    };
    for (const Case c : {Case{0, 2, 0}, Case{1, 2, 0}, Case{2, 2, 1}, Case{1603, 2, 801}, Case{-1, 2, -1},
                         Case{-2, 2, -1}, Case{-3, 2, -2}, Case{-1, 3, -1}, Case{5, 3, 1}, Case{-7, 1, -7}})
        EXPECT_EQ(ui::to_logical(c.device, c.scale), c.logical) << c.device << " at " << c.scale;
}

}  // namespace
