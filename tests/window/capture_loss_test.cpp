// The competitions page hidden while its scroll bar holds the mouse: the
// bar must stop stepping and take the next press, as if it had been released.
#include <gtest/gtest.h>

#include "support/window_fixture.h"

namespace {

using testing_support::WindowFixture;
using K = ui::InputEvent::Kind;

// The competitions page shown and the schedule button focused (pressed and
// dragged off, so it keeps the focus): Space would then switch pages while
// the page's own controls are under the pointer.
class CaptureLossInTheWindow : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        bar = form->ConcursosScrollBox->ScrollBar();
        click(centre(form->ConcursosButton));
        move(centre(form->ProgramaButton));
        down(centre(form->ProgramaButton));
        move(400, 620);
        up({400, 620});
        ASSERT_EQ(form->FocusedControl(), form->ProgramaButton);
        o = bar->FormOrigin();
        arrow = bar->DownArrowRect();
        on_arrow = {o.X + arrow.Left + 8, o.Y + arrow.Top + 8};
    }

    ui::TFlatScrollbar* bar = nullptr;
    ui::TPoint o;
    ui::TRect arrow;
    ui::TPoint on_arrow;
};

TEST_F(CaptureLossInTheWindow, PageHiddenWhileAnArrowIsHeldStopsTheRepeat) {
    move(on_arrow);
    down(on_arrow);
    wait(30);
    ASSERT_EQ(form->LastScrollPosition(), 3);

    // Space clicks the focused schedule button, which hides the competitions page.
    key(K::KeyDown, ui::keys::kSpace);
    key(K::KeyUp, ui::keys::kSpace);
    ASSERT_FALSE(form->ConcursosScrollBox->Visible());
    up(on_arrow);
    wait(500);
    EXPECT_EQ(form->LastScrollPosition(), 3) << "the arrow kept stepping after the page went away";
    EXPECT_FALSE(form->TimerRunning());

    // Back on the competitions page, the arrow steps again while it is held, and only then.
    click(centre(form->ConcursosButton));
    move(on_arrow);
    down(on_arrow);
    wait(20);
    up(on_arrow);
    wait(100);
    EXPECT_EQ(form->LastScrollPosition(), 5);
    EXPECT_EQ(bar->Position(), 5);
}

// The page's down arrow hovered when Space hides the page: back on the
// competitions page, with the pointer on its section button, the arrow is
// drawn plainly, not in its hover colour.
TEST_F(CaptureLossInTheWindow, ArrowHoveredWhenThePageHidesIsPlainWhenItComesBack) {
    move(on_arrow);
    form->Update();
    const std::uint32_t hot = form->GetSurface().pixel(o.X + arrow.Left + 3, o.Y + arrow.Top + 3);
    ASSERT_EQ(hot, ui::to_argb(bar->ButtonFocusedColor()));

    key(K::KeyDown, ui::keys::kSpace);
    key(K::KeyUp, ui::keys::kSpace);
    ASSERT_TRUE(form->ProgramaScrollBox->Visible());
    click(centre(form->ConcursosButton));
    ASSERT_TRUE(form->ConcursosScrollBox->Visible());
    form->Update();
    EXPECT_FALSE(bar->Hot());
    EXPECT_EQ(form->GetSurface().pixel(o.X + arrow.Left + 3, o.Y + arrow.Top + 3), ui::to_argb(bar->ButtonColor()))
        << "the arrow is drawn hot with the pointer on the section button";
}

}  // namespace
