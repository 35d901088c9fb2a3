// The first frame is painted while the window is being built, before there
// is a display; showing the window must still put up exactly the window as
// it is by then, including whatever changed in between.
#include <gtest/gtest.h>

#include "ui/application.h"
#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"

namespace {

TEST(FirstFrame, PaintedBeforeTheWindowAndCompletedWhenItShows) {
    // What the window looks like with the schedule page showing, painted in one go.
    TInfofileForm reference(nullptr);
    reference.ProgramaButtonClick(reference.ProgramaButton);
    reference.PaintAll();

    ui::NullPlatform screen;
    ui::TApplication app(screen, "InfoFile");
    TInfofileForm* window = nullptr;
    app.CreateForm(window);
    window->Update();  // as the start-up does, with no window yet
    EXPECT_EQ(screen.frames, 0);
    window->ProgramaButtonClick(window->ProgramaButton);  // a change after that first painting
    app.Show();

    ASSERT_EQ(screen.frames, 1) << "one frame for the whole window";
    ASSERT_EQ(screen.presented.size(), 1u);
    EXPECT_EQ(screen.presented[0], window->ClientRect());
    ASSERT_NE(screen.last_surface, nullptr);
    EXPECT_TRUE(screen.last_surface->to_pixels().argb == reference.GetSurface().to_pixels().argb)
        << "the frame shown is not the window as it is";
}

}  // namespace
