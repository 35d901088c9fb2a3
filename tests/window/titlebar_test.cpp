// The title strip, the quit button and the web link.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/colours.h"
#include "support/image_io.h"
#include "support/window_fixture.h"
#include "ui/application.h"

namespace {

using testing_support::WindowFixture;
using namespace testing_support::colours;
using K = ui::InputEvent::Kind;
using ui::TMouseButton;


// Checks the window's top strip: its colours as the window gains and loses activation, dragging by
// it, the quit button and the web link. Input goes through the fixture into the form, and results
// are read from rendered pixels or from the fixture's platform object, which holds the window
// position, a count of moves and the addresses opened. The colour helper samples the strip at one
// point and takes the commonest other colour in the caption area as the text's. The message loop
// test builds its own application and platform instead, since it must run until the window closes.
class TitleStrip : public WindowFixture {
protected:
    // The strip's colour and the caption's colour, read from the screen.
    std::pair<std::uint32_t, std::uint32_t> colours() {
        const ui::Pixels shot = frame();
        const std::uint32_t strip = shot.at(10, 10);
        std::uint32_t caption = 0;
        // The caption's most frequent colour other than the strip's.
        std::map<std::uint32_t, int> seen;
        // The caption is looked for in rows 2 to 30 and columns 250 to 549. If that area held
        // nothing but the strip's colour, the caption would come back as 0.
        for (int y = 2; y < 31; ++y)
            for (int x = 250; x < 550; ++x)
                if (shot.at(x, y) != strip) ++seen[shot.at(x, y)];
        int best = 0;
        // The map runs in ascending colour order and the comparison is strict, so on a tie the
        // lower colour value wins.
        for (auto [c, n] : seen)
            if (n > best) best = n, caption = c;
        return {strip, caption};
    }
};

// The two counts are events raised, not notices sent: activating twice sends two notices but
// raises one event.
struct ActivationRow {
    const char* name;
    std::vector<K> notices;
    std::uint32_t strip, caption;
    int activates, deactivates;
};

void PrintTo(const ActivationRow& r, std::ostream* os) { *os << r.name; }

class Activation : public TitleStrip, public testing::WithParamInterface<ActivationRow> {};

TEST_P(Activation, StripFollows) {
    const ActivationRow& row = GetParam();
    int activates = 0, deactivates = 0;
    // The form's own handlers are kept and called from the counting wrappers, so whatever the form
    // does on these events still happens. The wrappers must be in place before the notices are
    // sent.
    auto on_a = form->kpTitleBar->OnActivate;
    auto on_d = form->kpTitleBar->OnDeactivate;
    form->kpTitleBar->OnActivate = [&, on_a](ui::TObject* s) { ++activates, on_a(s); };
    form->kpTitleBar->OnDeactivate = [&, on_d](ui::TObject* s) { ++deactivates, on_d(s); };
    for (K k : row.notices) send(k);
    const auto [strip, caption] = colours();
    EXPECT_EQ(strip, row.strip);
    EXPECT_EQ(caption, row.caption);
    EXPECT_EQ(activates, row.activates);
    EXPECT_EQ(deactivates, row.deactivates);
}

// A window that was never active shows the orange strip with a peach caption, and a deactivate
// notice leaves that alone. The dark-orange strip appears only after a real change from active to
// inactive.
INSTANTIATE_TEST_SUITE_P(
    Notices, Activation,
    testing::Values(ActivationRow{"none", {}, kOrange, kPeach, 0, 0},
                    ActivationRow{"activate", {K::Activate}, kOrange, kWhite, 1, 0},
                    ActivationRow{"activate_deactivate", {K::Activate, K::Deactivate}, kDarkOrange, kPeach, 1, 1},
                    ActivationRow{"activate_deactivate_activate", {K::Activate, K::Deactivate, K::Activate}, kOrange,
                                  kWhite, 2, 1},
                    // No change, no event.
                    ActivationRow{"activate_twice", {K::Activate, K::Activate}, kOrange, kWhite, 1, 0},
                    // Already inactive at start.
                    ActivationRow{"deactivate_at_start", {K::Deactivate}, kOrange, kPeach, 0, 0}),
    [](const testing::TestParamInfo<ActivationRow>& i) { return std::string(i.param.name); });

TEST_F(TitleStrip, RepaintsOnlyOnChange) {
    send(K::Activate);
    // Uses up the repaint caused by the activation; otherwise the check for an empty update would
    // see it.
    frame();
    form->kpTitleBar->SetTitlebarColor(5485822);  // same as now
    EXPECT_TRUE(form->Update().empty());
    form->kpTitleBar->SetTitlebarColor(3776765);
    const auto areas = form->Update();
    // A real change repaints one area, the whole strip and nothing around it.
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], form->kpTitleBar->FormRect());
}

TEST_F(TitleStrip, DragMovesTheWindowByThePointersTravel) {
    platform.position = {300, 200};
    // Left press on the caption, then the pointer travels; each motion is
    // reported relative to where the window is by then.
    down({400, 15});
    // The grab point (400, 15) stays fixed in window coordinates, so each move adds the pointer's
    // distance from it to the window's current position: 300 + 10 and 200 + 5.
    move(410, 20);  // +10, +5
    EXPECT_EQ(platform.position, (ui::TPoint{310, 205}));
    move(395, 5);   // -5, -10 relative to the grab point
    EXPECT_EQ(platform.position, (ui::TPoint{305, 195}));
    // Far off screen is allowed.
    move(-500, -300);
    // -500 - 400 gives -900 and -300 - 15 gives -315, with no clamping to the screen.
    EXPECT_EQ(platform.position, (ui::TPoint{305 - 900, 195 - 315}));
    up({-500, -300});
    const ui::TPoint stopped = platform.position;
    move(420, 20);
    EXPECT_EQ(platform.position, stopped) << "no drag after the release";
}

TEST_F(TitleStrip, RightButtonDoesNotDragAndAnyReleaseEndsADrag) {
    platform.position = {300, 200};
    down({400, 15}, TMouseButton::mbRight);
    move(450, 25);
    EXPECT_EQ(platform.moves, 0);
    up({450, 25}, TMouseButton::mbRight);

    down({400, 15});
    down({400, 15}, TMouseButton::mbRight);
    up({400, 15}, TMouseButton::mbRight);  // releasing another button ends the drag too
    move(420, 15);
    // The left button is still down here, yet the 20-pixel move counts for nothing because the
    // drag has already ended.
    EXPECT_EQ(platform.moves, 0);
    up({420, 15});
}

TEST_F(TitleStrip, QuitButtonDoesNotDragAndTheDragAreaIsTheStripOnly) {
    platform.position = {300, 200};
    const ui::TPoint q = centre(form->QuitButton);
    down(q);
    // 30 pixels to the left takes the pointer off the button and onto the strip, where a press
    // would have started a drag. What counts is where the press began.
    move(q.X - 30, q.Y);
    EXPECT_EQ(platform.moves, 0);
    up({q.X - 30, q.Y});
    EXPECT_FALSE(form->Closed()) << "released off the button: no click";
    // What a compositor-driven move (Wayland) uses.
    auto drag_area = [&](int x, int y) { ui::TControl* c = form->ControlAt(x, y); return c && c->DragsWindow(); };
    EXPECT_TRUE(drag_area(400, 15));
    EXPECT_FALSE(drag_area(q.X, q.Y));
    EXPECT_FALSE(drag_area(400, 32)) << "row 32 belongs to the background";
}

TEST_F(TitleStrip, QuitButtonLooks) {
    struct Pixel {
        int x, y;
        std::uint32_t colour;
    };
    // The looks build on each other and must run in this order: the pointer moves onto the button
    // in the second and is pressed there in the third. The button is not released, so no click
    // closes the window.
    struct Look {
        const char* name;
        std::function<void()> reach;  // the input that brings the look about
        std::vector<Pixel> pixels;    // in the button's own coordinates
    };
    const ui::TPoint q = centre(form->QuitButton);
    const Look looks[] = {
        // Orange face, dark-orange frame, black cross.
        {"at rest", [] {}, {{0, 0, kDarkOrange}, {16, 16, kDarkOrange}, {2, 2, kOrange}, {5, 4, kBlack}}},
        // Pale face, raised frame.
        {"under the pointer", [&] { move(q); }, {{0, 0, kWhite}, {16, 16, kBlack}, {2, 2, kPaleOrange}, {5, 4, kBlack}}},
        // Grey face, sunken frame, glyph one pixel right and down.
        {"pressed", [&] { down(q); },
         {{0, 0, kBlack}, {16, 16, kWhite}, {2, 2, kDown}, {6, 5, kBlack}, {5, 4, kDown}}},
    };
    const ui::TRect r = form->QuitButton->FormRect();
    for (const Look& look : looks) {
        look.reach();
        // Cropping to the button moves the origin to its top left corner, which is what the pixel
        // coordinates are measured from.
        const ui::Pixels p = testing_support::crop(frame(), r);
        for (const Pixel& px : look.pixels) EXPECT_EQ(p.at(px.x, px.y), px.colour) << look.name << " at " << px.x << "," << px.y;
    }
}

TEST_F(TitleStrip, QuitButtonClickEndsTheMessageLoop) {
    ui::NullPlatform screen;
    ui::TApplication app(screen, "InfoFile");
    TInfofileForm* window = nullptr;
    app.CreateForm(window);
    const ui::TPoint q = centre(window->QuitButton);
    // The whole click is queued before Run(), because the test gets no chance to send input while
    // the loop is running. The button reacts on the release, so MouseUp comes last.
    for (K k : {K::Activate, K::MouseMove, K::MouseDown, K::MouseUp}) {
        ui::InputEvent e;
        e.kind = k;
        e.x = q.X;
        e.y = q.Y;
        screen.queue.push_back(e);
    }
    app.Run();  // returns only once the window has closed
    EXPECT_TRUE(window->Closed());
    EXPECT_FALSE(screen.window_open);
    EXPECT_EQ(screen.spec().title, "InfoFile");
    EXPECT_EQ(screen.spec().width, 802);
    EXPECT_EQ(screen.spec().height, 633);
    // The loop has taken all four queued events, the closing release included.
    EXPECT_TRUE(screen.queue.empty());
    EXPECT_TRUE(screen.boxes.empty());
}

TEST_F(TitleStrip, LinkOpensTheAddressWithASchemeAndLeavesTheWindowAsItWas) {
    const ui::Pixels before = frame();
    click(centre(form->kpLinkImage));
    ASSERT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.opened[0], "https://www.kelvoraparty.example");
    EXPECT_EQ(form->kpLinkImage->Hint(), "www.kelvoraparty.example");
    // Takes the pointer off the link, so that the picture is compared without any hover effect.
    move(5, 600);
    EXPECT_EQ(frame().argb, before.argb);
    // A right click opens nothing.
    down(centre(form->kpLinkImage), TMouseButton::mbRight);
    up(centre(form->kpLinkImage), TMouseButton::mbRight);
    EXPECT_EQ(platform.opened.size(), 1u);
}

TEST_F(TitleStrip, LinkTargetKeepsAnExplicitScheme) {
    // The setting is changed after the form was built, so LinkTarget() has to read it at the time
    // of the call. An address that already has a scheme comes back unchanged, even a plain http
    // one, and a bare host gets https in front.
    form->Binding().set_setting("WebAddress", "http://kelvoraparty.example/info");
    EXPECT_EQ(form->LinkTarget(), "http://kelvoraparty.example/info");
    form->Binding().set_setting("WebAddress", "kelvoraparty.example");
    EXPECT_EQ(form->LinkTarget(), "https://kelvoraparty.example");
}

}  // namespace
