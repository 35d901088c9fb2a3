// The window as it looks at start, before any input.
#include <gtest/gtest.h>

#include <map>

#include "support/colours.h"
#include "support/image_io.h"
#include "support/window_fixture.h"

namespace {

using testing_support::WindowFixture;
using namespace testing_support::colours;


class StartLook : public WindowFixture {};

// The reference picture was made by this code: it only tells that the start
// look changed. The colours at points below, checked against the design's
// values, are what judge it.
TEST_F(StartLook, MatchesReferencePicture) {
    const ui::Pixels shot = frame();
    EXPECT_EQ(testing_support::compare_with_reference(shot, "start"), "");
}

TEST_F(StartLook, BlackFrameOnAllFourSides) {
    const ui::Pixels shot = frame();
    ASSERT_EQ(shot.width, 802);
    ASSERT_EQ(shot.height, 633);
    for (int x = 0; x < 802; ++x) {
        EXPECT_EQ(shot.at(x, 0), kBlack) << "top row, x " << x;
        EXPECT_EQ(shot.at(x, 632), kBlack) << "bottom row, x " << x;
    }
    for (int y = 0; y < 633; ++y) {
        EXPECT_EQ(shot.at(0, y), kBlack) << "left column, y " << y;
        EXPECT_EQ(shot.at(801, y), kBlack) << "right column, y " << y;
    }
}

TEST_F(StartLook, TitleStripStartsInactive) {
    const ui::Pixels shot = frame();
    // Strip colour everywhere outside the caption and the quit button.
    EXPECT_EQ(shot.at(5, 5), kOrange);
    EXPECT_EQ(shot.at(700, 28), kOrange);
    // Row 32 belongs to the background panel, not the strip.
    EXPECT_NE(shot.at(700, 32), kOrange);
    // The caption is drawn in the inactive colour until the first activation.
    int peach = 0, white = 0;
    for (int y = 1; y < 32; ++y)
        for (int x = 200; x < 600; ++x) {
            peach += shot.at(x, y) == kPeach;
            white += shot.at(x, y) == 0xFFFFFFFF;
        }
    EXPECT_GT(peach, 100);
    EXPECT_EQ(white, 0);
}

TEST_F(StartLook, ContentFrameShowsWithNoPage) {
    const ui::Pixels shot = frame();
    // FlatPanel1 at (200, 96) inside FondoPanel at (1, 32): frame at x 201..746, y 128..552.
    for (int x = 201; x < 747; ++x) {
        EXPECT_EQ(shot.at(x, 128), kFrame) << x;
        EXPECT_EQ(shot.at(x, 552), kFrame) << x;
    }
    for (int y = 128; y < 553; ++y) {
        EXPECT_EQ(shot.at(201, y), kFrame) << y;
        EXPECT_EQ(shot.at(746, y), kFrame) << y;
    }
    for (auto* page : {form->ProgramaScrollBox, form->LocalizacionScrollBox, form->QueTraerScrollBox,
                       form->ConcursosScrollBox})
        EXPECT_FALSE(page->Visible()) << page->Name();
}

TEST_F(StartLook, QuitButtonAtRestWithTransparentGlyph) {
    const ui::Pixels shot = frame();
    // QuitButton: (780, 5) in the strip at (1, 1) -> window (781, 6), 17 x 17.
    EXPECT_EQ(shot.at(781, 6), kDarkOrange);   // frame
    EXPECT_EQ(shot.at(797, 22), kDarkOrange);
    EXPECT_EQ(shot.at(783, 8), kOrange);       // face where the glyph is grey
    EXPECT_EQ(shot.at(781 + 5, 6 + 4), kBlack);  // the cross starts at column 5, row 4
}

TEST_F(StartLook, DecorativeBarsLieAboveTheButtons) {
    struct Bar {
        const char* name;
        int left, top, width, height;
        std::uint32_t colour;
    };
    const Bar bars[] = {
        {"Panel1", -1, 102, 77, 1, kOrange},  {"Panel2", 0, 149, 17, 20, kOrange}, {"Panel3", 0, 199, 60, 1, kOrange},
        {"Panel4", 0, 246, 9, 19, kOrange},   {"Panel5", 0, 299, 47, 1, kOrange},  {"Panel6", 0, 345, 1, 16, kOrange},
        {"Panel7", 1, 406, 50, 1, kOrange},   {"Panel8", 0, 453, 63, 20, kOrange}, {"Panel9", 0, 103, 1, 46, kDarkOrange},
        {"Panel10", 0, 199, 1, 48, kDarkOrange}, {"Panel11", 0, 299, 1, 48, kDarkOrange},
        {"Panel12", 0, 406, 1, 48, kDarkOrange},
    };
    // Later bars lie above earlier ones where they cross.
    std::map<std::pair<int, int>, std::pair<std::uint32_t, const char*>> expected;
    for (const Bar& b : bars)
        for (int y = b.top; y < b.top + b.height; ++y)
            for (int x = std::max(b.left, 0); x < b.left + b.width; ++x) expected[{x, y}] = {b.colour, b.name};
    const ui::Pixels shot = frame();
    // FondoPanel's client area starts at window (1, 32).
    for (const auto& [at, want] : expected)
        ASSERT_EQ(shot.at(1 + at.first, 32 + at.second), want.first) << want.second << " at " << at.first << "," << at.second;
}

TEST_F(StartLook, SectionButtonsShowTheirNormalImages) {
    ui::TBitmap expected;
    const std::pair<ui::TFlatButton*, int> rows[] = {
        {form->ConcursosButton, 0}, {form->LocalizacionButton, 2}, {form->QueTraerButton, 6}, {form->ProgramaButton, 4}};
    for (auto [button, image] : rows) {
        form->ButtonImageList->GetBitmap(image, &expected);
        EXPECT_EQ(button->Glyph()->GetPixels().argb, expected.GetPixels().argb) << button->Name();
    }
}

}  // namespace
