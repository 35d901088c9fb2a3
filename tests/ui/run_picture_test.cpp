// Pictures kept as runs must paint exactly the pixels the picture itself
// would, at any clip and position, and only opaque pictures that shrink
// are kept that way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <memory>
#include <string>

#include "ui/form.h"
#include "ui/run_picture.h"
#include "ui/stdctrls.h"
#include "ui/surface.h"

namespace {

using ui::Pixels;
using ui::TRect;

Pixels make(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
    Pixels p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.argb.push_back(colour(x, y));
    return p;
}

// Drawn art in small: every row has runs [0,3) [3,4) [4,9) [9,12) in
// colours of its own, except row 2, which is one flat run.
Pixels art() {
    return make(12, 6, [](int x, int y) -> std::uint32_t {
        if (y == 2) return 0xFF204060;
        const int run = x < 3 ? 0 : x < 4 ? 1 : x < 9 ? 2 : 3;
        return 0xFF000000u | static_cast<std::uint32_t>(run * 0x401000 + y * 0x000911);
    });
}

// Flat rows, and one row in the middle that changes at every pixel.
Pixels one_busy_row() {
    return make(40, 9, [](int x, int y) -> std::uint32_t {
        return y == 4 ? 0xFF000000u | static_cast<std::uint32_t>(x * 0x030507) : 0xFF000000u | 0x101010u * (y + 1);
    });
}

Pixels flat_rows() {
    return make(30, 7, [](int, int y) { return 0xFF0000FFu + static_cast<std::uint32_t>(y) * 0x00100000u; });
}

// A background that differs at every pixel, so that a stray or missing
// write shows anywhere on the surface.
ui::Surface background(int width, int height) {
    ui::Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) s.row(y)[x] = 0xFF000000u | static_cast<std::uint32_t>(x * 0x0B0301 + y * 0x000D17);
    return s;
}

struct DrawCase {
    std::string name;
    std::function<Pixels()> picture;
    ui::TPoint origin;  // where the control's (0,0) lies on the surface
    TRect clip;         // surface coordinates
};

void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.name; }

class RunPictureDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(RunPictureDraw, PaintsWhatThePixelsPaint) {
    const DrawCase& c = GetParam();
    const Pixels pixels = c.picture();
    const auto coded = ui::RunPicture::code(pixels);
    ASSERT_TRUE(coded.has_value());

    constexpr int kWidth = 50, kHeight = 20;
    const TRect clip = c.clip.Intersect(TRect{0, 0, kWidth, kHeight});
    ui::Surface expected = background(kWidth, kHeight);
    ui::Surface actual = background(kWidth, kHeight);
    ui::Canvas expected_canvas(expected, c.origin, clip);
    ui::Canvas actual_canvas(actual, c.origin, clip);
    expected_canvas.draw_pixels(1, 2, pixels, ui::BlitMode::AlphaBlend);
    coded->draw(actual_canvas, 1, 2);

    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << "at " << x << "," << y;
}

// The picture lands at origin + (1, 2); for art() at the origin (0,0) its
// runs on the surface are x [1,4) [4,5) [5,10) [10,13), rows y [2,8).
INSTANTIATE_TEST_SUITE_P(
    Clips, RunPictureDraw,
    ::testing::Values(
        DrawCase{"Whole", art, {0, 0}, {0, 0, 50, 20}},
        DrawCase{"InsideRunToInsideRun", art, {0, 0}, {2, 0, 7, 20}},
        DrawCase{"RunEdgeToRunEdge", art, {0, 0}, {4, 0, 10, 20}},
        DrawCase{"LastPixelOfARunToFirstOfAnother", art, {0, 0}, {3, 3, 6, 6}},
        DrawCase{"FirstRowOnly", art, {0, 0}, {0, 2, 50, 3}},
        DrawCase{"LastRowOnly", art, {0, 0}, {0, 7, 50, 8}},
        DrawCase{"TheFlatRowAlone", art, {0, 0}, {6, 4, 9, 5}},
        DrawCase{"OnePixel", art, {0, 0}, {7, 5, 8, 6}},
        DrawCase{"Empty", art, {0, 0}, {5, 5, 5, 9}},
        DrawCase{"OutsideThePicture", art, {0, 0}, {20, 0, 50, 20}},
        DrawCase{"ControlAwayFromTheCorner", art, {17, 9}, {20, 10, 29, 19}},
        DrawCase{"ControlPartlyAboveAndLeftOfTheSurface", art, {-5, -4}, {0, 0, 50, 20}},
        DrawCase{"OneRunPerRow", flat_rows, {3, 1}, {5, 2, 20, 6}},
        DrawCase{"ARunPerPixelInsideTheClip", one_busy_row, {0, 0}, {8, 5, 30, 8}},
        DrawCase{"ARunPerPixelWhole", one_busy_row, {2, 3}, {0, 0, 50, 20}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

TEST(RunPictureCode, KeepsOnlyOpaquePicturesThatShrink) {
    const struct {
        const char* name;
        Pixels pixels;
        bool coded;
    } cases[] = {
        {"drawn art", art(), true},
        {"a translucent pixel", make(64, 8, [](int x, int y) { return x == 63 && y == 7 ? 0xFE000000u : 0xFF000000u; }),
         false},
        {"fully transparent pixels", make(64, 8, [](int, int) { return 0x00FFFFFFu; }), false},
        {"a new colour at every pixel", make(64, 8, [](int x, int y) { return 0xFF000000u | (y * 64 + x); }), false},
        {"empty", Pixels{}, false},
    };
    for (const auto& c : cases) {
        const auto coded = ui::RunPicture::code(c.pixels);
        EXPECT_EQ(coded.has_value(), c.coded) << c.name;
        if (coded) {
            EXPECT_EQ(coded->width(), c.pixels.width) << c.name;
            EXPECT_EQ(coded->height(), c.pixels.height) << c.name;
            EXPECT_LT(coded->bytes(), c.pixels.argb.size() * sizeof(std::uint32_t)) << c.name;
        }
    }
}

// The image paints through the form as before: an opaque picture exactly
// as its pixels, a translucent one still blended over what lies below.
TEST(ImagePicture, PaintsOpaqueAndTranslucentPicturesAsBefore) {
    ui::TForm form;
    form.SetClientSize(60, 30);
    form.SetColor(ui::clBlack);
    auto add = [&](int left, Pixels picture) {
        auto image = std::make_unique<ui::TImage>();
        image->SetAutoSize(true);
        image->SetBounds(left, 5, 1, 1);
        image->SetPicture(std::move(picture));
        return static_cast<ui::TImage*>(form.InsertControl(std::move(image)));
    };
    ui::TImage* opaque = add(3, art());
    // White at half strength on the left, then nothing, then solid white.
    ui::TImage* translucent = add(30, make(6, 4, [](int x, int) {
        return x < 2 ? 0x80FFFFFFu : x < 4 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    }));
    EXPECT_EQ(opaque->Width(), 12);
    EXPECT_EQ(opaque->Height(), 6);
    EXPECT_EQ(translucent->Width(), 6);
    form.PaintAll();

    ui::Surface expected(60, 30, 0xFF000000u);
    ui::Canvas(expected, {3, 5}, TRect{0, 0, 60, 30}).draw_pixels(0, 0, art(), ui::BlitMode::AlphaBlend);
    for (int y = 5; y < 11; ++y)
        for (int x = 3; x < 15; ++x) ASSERT_EQ(form.GetSurface().pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(form.GetSurface().pixel(30, 6), 0xFF808080u);
    EXPECT_EQ(form.GetSurface().pixel(32, 6), 0xFF000000u);
    EXPECT_EQ(form.GetSurface().pixel(35, 6), 0xFFFFFFFFu);
}

}  // namespace
