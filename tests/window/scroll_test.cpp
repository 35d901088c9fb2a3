// Scrolling the competitions page with its flat scroll bar and the wheel.
#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "support/image_io.h"
#include "support/window_fixture.h"

namespace {

using testing_support::WindowFixture;
using K = ui::InputEvent::Kind;

// Drives the form's ConcursosScrollBox through its flat scroll bar and checks that bar, form and
// page stay in step. SetUp opens the page and wraps the bar's OnScroll, so a reported position
// lands in events before the form's own handler shifts the content. Tests then press, drag, turn
// the wheel, send keys or call the handler directly, and compare the bar's position, the form's
// last position and the first label's offset. One position is worth 15 pixels, so the range 0 to
// 100 covers offsets 0 to -1500. Arrow steps need the clock advanced with wait(), and pictures are
// compared with the pointer at rest, because hovering changes the bar's colours.
class Scrolling : public WindowFixture {
protected:
    // The base SetUp must run first because it provides form. The original handler is copied
    // before OnScroll is replaced; otherwise the wrapper would have nothing to forward to and the
    // page would not move. The final rest() takes the pointer off the button just clicked, so
    // pictures start from a neutral state.
    void SetUp() override {
        WindowFixture::SetUp();
        bar = form->ConcursosScrollBox->ScrollBar();
        auto handler = bar->OnScroll;
        // The handler is captured by value because the local variable is gone once SetUp returns.
        // The event is recorded even if the handler then ignores the position.
        bar->OnScroll = [this, handler](ui::TObject* s, int pos) {
            events.push_back(pos);
            handler(s, pos);
        };
        click(centre(form->ConcursosButton));
        rest();
    }
    // The pointer somewhere harmless, away from buttons and the bar.
    void rest() { move(400, 620); }
    // The page's content offset, from the first line's position (laid out at 16).
    // A missing line fails the test rather than reading as "not scrolled".
    int offset() const {
        // The dynamic_cast gives null both for a missing component and for one that is not a
        // label. The value returned then is far from any offset a test expects, so comparisons
        // fail as well.
        auto* first = dynamic_cast<ui::TLabel*>(form->FindComponent("Label80"));
        if (!first) {
            ADD_FAILURE() << "the page's first line, Label80, is missing";
            return std::numeric_limits<int>::min();
        }
        return first->Top() - 16;
    }
    // Takes a rectangle in the bar's own coordinates and returns its centre in window coordinates.
    // Arrow and thumb rectangles go in directly, but the thumb's must be read again after a
    // scroll, since it has moved.
    ui::TPoint on_bar(const ui::TRect& local) const {
        const ui::TPoint o = bar->FormOrigin();
        return {o.X + (local.Left + local.Right) / 2, o.Y + (local.Top + local.Bottom) / 2};
    }
    // Column 8 is the middle of the 17-pixel-wide bar. Callers write 17 + n for a point n pixels
    // down the track, because the up arrow takes the first 17 rows.
    ui::TPoint bar_point(int local_y) const {
        const ui::TPoint o = bar->FormOrigin();
        return {o.X + 8, o.Y + local_y};
    }
    // The first check ties the page to the form, the second ties the form to the bar. At position
    // 10 the offset must be -150. It does not hold after a direct call to the handler, which
    // leaves the bar where it was.
    void expect_consistent() {
        EXPECT_EQ(offset(), -15 * form->LastScrollPosition());
        EXPECT_EQ(bar->Position(), form->LastScrollPosition());
    }

    ui::TFlatScrollbar* bar = nullptr;
    // Positions passed to OnScroll, in order, including repeats of an unchanged one. Tests clear
    // it when earlier input should not count.
    std::vector<int> events;
};

TEST_F(Scrolling, BarGeometryAndColours) {
    EXPECT_EQ(bar->FormRect(), ui::TRect::Bounds(202 + 527, 129, 17, 423));
    // The two 17-pixel arrows leave 423 - 34 = 389 pixels for the track.
    EXPECT_EQ(bar->TrackRect().Height(), 389);
    // Range and steps show in what the arrows, the track and the thumb do
    // (the tests below); colours in the pixels.
    const ui::Pixels shot = frame();
    // 200 pixels down the track is well clear of the thumb, which is at the top at position 0.
    EXPECT_EQ(shot.at(729 + 8, 129 + 17 + 200), 0xFFEFE9E0u) << "track";
    EXPECT_EQ(shot.at(729 + 3, 129 + 17 + 3), 0xFFFEB453u) << "thumb at the top";
}

TEST_F(Scrolling, BarLooksAtRestUnderThePointerAndPressed) {
    // Draws a new frame on each call, so the result reflects the pointer and button state at that
    // moment. The order of moves, presses and checks below therefore matters.
    auto face_of = [&](const ui::TRect& part) {
        const ui::TPoint o = bar->FormOrigin();
        return frame().at(o.X + part.Left + 2, o.Y + part.Top + 2);  // inside the frame, clear of the arrow
    };
    EXPECT_EQ(face_of(bar->DownArrowRect()), 0xFFFEB453u) << "arrow at rest";
    EXPECT_EQ(face_of(bar->ThumbRect()), 0xFFFEB453u) << "thumb at rest";
    move(on_bar(bar->DownArrowRect()));
    EXPECT_EQ(face_of(bar->DownArrowRect()), 0xFFFDE1AFu) << "arrow under the pointer";
    // No time passes before the release, so this press shows the pressed face without scrolling.
    down(on_bar(bar->DownArrowRect()));
    EXPECT_EQ(face_of(bar->DownArrowRect()), 0xFFEFE9E0u) << "arrow pressed";
    up(on_bar(bar->DownArrowRect()));
    move(on_bar(bar->ThumbRect()));
    EXPECT_EQ(face_of(bar->ThumbRect()), 0xFFFDE1AFu) << "thumb under the pointer";
    down(on_bar(bar->ThumbRect()));
    EXPECT_EQ(face_of(bar->ThumbRect()), 0xFFA29A82u) << "thumb pressed";
    up(on_bar(bar->ThumbRect()));
    rest();
    EXPECT_EQ(face_of(bar->DownArrowRect()), 0xFFFEB453u) << "arrow back at rest";
}

TEST_F(Scrolling, HoldingTheDownArrowScrollsToTheEndInOneHundredStepsThenStops) {
    down(on_bar(bar->DownArrowRect()));
    // Stopping at 9 ms puts the later checks between steps: after n more waits of 10 ms the clock
    // is at 9 + 10n, past step n at 10n and 1 ms short of the next.
    wait(9);
    EXPECT_TRUE(events.empty()) << "the first step comes 10 ms after the press";
    for (int step = 1; step <= 100; ++step) {
        wait(10);
        // ASSERT stops at the first wrong step, since the ones after it would fail for the same
        // reason.
        ASSERT_EQ(bar->Position(), step);
        expect_consistent();
    }
    EXPECT_EQ(offset(), -1500);
    auto* last = static_cast<ui::TLabel*>(form->FindComponent("Label176"));
    EXPECT_EQ(last->Top(), 356);
    // The last line must end within the 423-pixel height, otherwise the end of the range would
    // leave part of it out of reach.
    EXPECT_LE(last->Top() + last->Height(), 423);
    events.clear();
    wait(50);
    // From 1009 ms to 1059 ms the repeat fires at 1010, 1020, 1030, 1040 and 1050, which makes
    // five events.
    EXPECT_EQ(events, std::vector<int>(5, 100)) << "further events carry 100 and change nothing";
    EXPECT_EQ(offset(), -1500);
    up(on_bar(bar->DownArrowRect()));
    wait(100);
    EXPECT_EQ(events.size(), 5u) << "the repeat stops with the release";
}

TEST_F(Scrolling, UpArrowAtTheTopChangesNothing) {
    const ui::Pixels before = frame();
    down(on_bar(bar->UpArrowRect()));
    // Steps fall at 10, 20 and 30 ms, hence three events, each held at 0.
    wait(30);
    up(on_bar(bar->UpArrowRect()));
    rest();
    EXPECT_EQ(events, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(offset(), 0);
    // Only comparable after rest(): with the pointer still on the arrow its face would have the
    // hover colour.
    EXPECT_EQ(frame().argb, before.argb);
}

TEST_F(Scrolling, TrackPressesMoveByTenTowardsThePress) {
    // Below the thumb: +10 each press.
    const ui::TPoint below = bar_point(17 + 300);
    click(below);
    EXPECT_EQ(bar->Position(), 10);
    click(below);
    EXPECT_EQ(bar->Position(), 20);
    expect_consistent();
    // Above the thumb: -10.
    click(bar_point(17 + 5));
    // At position 20 the thumb starts about 74 pixels down the track, so a press at 5 is above it
    // and takes 10 off.
    EXPECT_EQ(bar->Position(), 10);
    expect_consistent();
    EXPECT_EQ(events, (std::vector<int>{10, 20, 10}));
}

struct DragCase {
    const char* name;
    // Moves are cut off at 450 pixels in total, so 1000 gives a single move, while 7 gives 64 full
    // moves and a last one of 2 pixels.
    int step;  // pixels per pointer move
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class ThumbDrag : public Scrolling, public testing::WithParamInterface<DragCase> {};

TEST_P(ThumbDrag, EndsExactlyAtTheBottomWithoutDrift) {
    const DragCase c = GetParam();
    const ui::TPoint start = on_bar(bar->ThumbRect());
    move(start);
    down(start);
    // The thumb can travel 372 pixels, so a 450-pixel drag overshoots by 78 and must hold at 100.
    // Checking after each move catches rounding errors that would add up over many small ones.
    for (int y = start.Y; y < start.Y + 450; y += c.step) {
        move(start.X, std::min(y + c.step, start.Y + 450));
        expect_consistent();
    }
    up({start.X, start.Y + 450});
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(offset(), -1500);
    // And back to the top.
    const ui::TPoint bottom = on_bar(bar->ThumbRect());
    move(bottom);
    down(bottom);
    move(bottom.X, bottom.Y - 500);
    up({bottom.X, bottom.Y - 500});
    EXPECT_EQ(offset(), 0);
    expect_consistent();
}

INSTANTIATE_TEST_SUITE_P(Steps, ThumbDrag,
                         testing::Values(DragCase{"one_sweep", 1000}, DragCase{"many_small_moves", 1},
                                         DragCase{"odd_steps", 7}),
                         [](const testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

TEST_F(Scrolling, ThumbPositionIsTheNearestStep) {
    // The thumb travels 372 pixels for 100 steps: 3.72 pixels a step.
    const ui::TPoint start = on_bar(bar->ThumbRect());
    down(start);
    struct Case {
        int top, position;
    };
    // Distances count from the grab point, not from the previous move, and jump back and forth
    // within one drag. 2 pixels is 0.54 of a step and rounds to 1, 1 pixel is 0.27 and gives 0, 5
    // is 1.34 and gives 1, 6 is 1.61 and gives 2.
    for (const Case c : {Case{93, 25}, Case{186, 50}, Case{2, 1}, Case{1, 0}, Case{5, 1}, Case{6, 2}, Case{372, 100}}) {
        move(start.X, start.Y + c.top);
        EXPECT_EQ(bar->Position(), c.position) << c.top;
    }
    up({start.X, start.Y + 372});
}

TEST_F(Scrolling, MovingOverTheThumbReportsTheUnchangedPosition) {
    click(bar_point(17 + 300));  // position 10
    events.clear();
    const ui::Pixels before = frame();
    move(on_bar(bar->ThumbRect()));
    // Plain hovering raises one event with the current position, so a handler must cope with being
    // told what it already knows.
    EXPECT_EQ(events, std::vector<int>{10});
    EXPECT_EQ(offset(), -150);
    rest();
    EXPECT_EQ(frame().argb, before.argb);
}

TEST_F(Scrolling, PageKeepsItsOffsetAndThumbWhenShownAgain) {
    click(bar_point(17 + 300));
    click(bar_point(17 + 300));
    const ui::TRect thumb = bar->ThumbRect();
    // Cropping to the page leaves the rest of the window out of the comparison.
    const ui::Pixels before = testing_support::crop(frame(), form->ConcursosScrollBox->FormRect());
    click(centre(form->ProgramaButton));
    EXPECT_FALSE(form->ConcursosScrollBox->Visible());
    click(centre(form->ConcursosButton));
    rest();
    EXPECT_EQ(offset(), -300);
    EXPECT_EQ(bar->ThumbRect(), thumb);
    EXPECT_EQ(testing_support::crop(frame(), form->ConcursosScrollBox->FormRect()).argb, before.argb);
}

TEST_F(Scrolling, OtherPagesShowNoBar) {
    for (auto [page, button] : {std::pair{form->ProgramaScrollBox, form->ProgramaButton},
                                std::pair{form->LocalizacionScrollBox, form->LocalizacionButton},
                                std::pair{form->QueTraerScrollBox, form->QueTraerButton}}) {
        // Checked before the page is opened, on that page's own bar.
        EXPECT_FALSE(page->ScrollBar()->Visible()) << page->Name();
        click(centre(button));
        rest();
        // Nothing of the bar's colours at its place.
        const ui::Pixels shot = frame();
        EXPECT_NE(shot.at(729 + 3, 129 + 17 + 3), 0xFFFEB453u) << page->Name();
        EXPECT_NE(shot.at(729 + 8, 129 + 17 + 200), 0xFFEFE9E0u) << page->Name();
        // The wheel does nothing there.
        send(K::Wheel, 400, 300);
        // events listens to the Concursos bar alone, so an empty list shows that neither the page
        // switch nor the wheel reached the hidden page.
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(Scrolling, WheelMovesThreeStepsPerNotchThroughTheSameHandler) {
    ui::InputEvent e;
    e.kind = K::Wheel;
    e.x = 400;  // over a line of the page
    e.y = 300;
    e.wheel = -1;  // towards the user: down the page
    form->HandleInput(e);
    EXPECT_EQ(bar->Position(), 3);
    expect_consistent();
    // 3 + 40 * 3 would be 123, so the position stops at 100. Two notches back then give 100 - 6 =
    // 94.
    e.wheel = -40;
    form->HandleInput(e);
    EXPECT_EQ(bar->Position(), 100);
    expect_consistent();
    e.wheel = 2;
    form->HandleInput(e);
    EXPECT_EQ(bar->Position(), 94);
    expect_consistent();
    EXPECT_EQ(events, (std::vector<int>{3, 100, 94}));
    // Not over the page: nothing.
    e.x = 75;
    // The wheel value is still 2, which would give 88 if the pointer's place were ignored.
    form->HandleInput(e);
    EXPECT_EQ(events.size(), 3u);
}

// Each case starts at position 0. A scrolling key reports its position even at a limit, as with
// {0} for up at the top, while other keys leave events empty.
struct KeyCase {
    const char* name;
    std::vector<int> keys;
    int position;
    std::vector<int> events;  // what the handler was told, one per key
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyScrolling : public Scrolling, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyScrolling, GoesThroughTheSameHandlerAsTheBar) {
    const KeyCase& c = GetParam();
    events.clear();
    for (int code : c.keys) {
        // Both halves of the keystroke are sent, yet one event is expected: the step comes with
        // the press, not the release.
        key(K::KeyDown, code);
        key(K::KeyUp, code);
    }
    EXPECT_EQ(bar->Position(), c.position);
    EXPECT_EQ(form->LastScrollPosition(), c.position);
    EXPECT_EQ(offset(), -15 * c.position);
    EXPECT_EQ(events, c.events);
    EXPECT_TRUE(form->ConcursosScrollBox->Visible()) << "no key switches pages";
    EXPECT_FALSE(form->Closed()) << "no key closes the window";
}

namespace keys_in_cases {
using namespace ui::keys;
// Keys run left to right from 0. In the case that stops at the end, 100 goes to 90, then 91, and
// page down would reach 101 but is held at 100. Page up from 3 likewise gives 0, not -7.
const KeyCase kKeyCases[] = {
    {"down one step", {kDown}, 1, {1}},
    {"up at the top", {kUp}, 0, {0}},
    {"down, down, up", {kDown, kDown, kUp}, 1, {1, 2, 1}},
    {"page down is ten", {kPageDown, kPageDown}, 20, {10, 20}},
    {"page down stops at the end", {kEnd, kPageUp, kDown, kPageDown, kPageDown}, 100, {100, 90, 91, 100, 100}},
    {"page up stops at the top", {kDown, kDown, kDown, kPageUp}, 0, {1, 2, 3, 0}},
    {"end and home", {kEnd, kHome}, 0, {100, 0}},
    {"down at the end", {kEnd, kDown}, 100, {100, 100}},
    {"other keys do not scroll", {kSpace, kReturn, kEscape, 0x10000 | 'j'}, 0, {}},
};
}  // namespace keys_in_cases

INSTANTIATE_TEST_SUITE_P(Keys, KeyScrolling, testing::ValuesIn(keys_in_cases::kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& i) {
                             // GoogleTest does not accept spaces or commas in test names, so
                             // "down, down, up" becomes "down__down__up". Two cases must not
                             // become equal this way, since names have to be unique.
                             std::string name = i.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// One window for both ways, keys first: the mouse needs the clock to move
// and the keys do not, and Home must give back the page as it first showed.
TEST_F(Scrolling, KeysLookLikeTheMouseDoingTheSame) {
    const ui::Pixels at_start = frame();
    // Three pages and one line make 31, the position the mouse has to reach below.
    for (int code : {ui::keys::kPageDown, ui::keys::kPageDown, ui::keys::kPageDown, ui::keys::kDown})
        key(K::KeyDown, code);
    ASSERT_EQ(bar->Position(), 31);
    const ui::Pixels by_keys = frame();
    key(K::KeyDown, ui::keys::kHome);
    ASSERT_EQ(bar->Position(), 0);
    EXPECT_EQ(frame().argb, at_start.argb) << "Home shows the page as it first was";

    // The thumb stays above the pressed point at 0, 10 and 20, so each of the three clicks adds
    // 10.
    for (int i = 0; i < 3; ++i) click(bar_point(17 + 300));
    click(on_bar(bar->DownArrowRect()));  // released before the first repeat: no step
    down(on_bar(bar->DownArrowRect()));
    // One 10 ms wait gives exactly one arrow step, from 30 to 31.
    wait(10);
    up(on_bar(bar->DownArrowRect()));
    rest();
    ASSERT_EQ(bar->Position(), 31);
    EXPECT_EQ(frame().argb, by_keys.argb) << "page and thumb in the same place";
}

TEST_F(Scrolling, KeysScrollOnlyWhileTheCompetitionsPageShows) {
    click(centre(form->ProgramaButton));
    rest();
    events.clear();
    key(K::KeyDown, ui::keys::kEnd);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(form->LastScrollPosition(), 0);
    EXPECT_TRUE(form->ProgramaScrollBox->Visible());
    // Space on the focused section button still clicks it.
    click(centre(form->ConcursosButton));
    rest();
    ASSERT_EQ(form->FocusedControl(), form->ConcursosButton);
    key(K::KeyDown, ui::keys::kPageDown);
    key(K::KeyUp, ui::keys::kPageDown);
    EXPECT_EQ(bar->Position(), 10);
    // Hiding the page directly, without a click, gives the space key something visible to undo, as
    // clicking the button shows the page again.
    form->ConcursosScrollBox->SetVisible(false);
    key(K::KeyDown, ui::keys::kSpace);
    key(K::KeyUp, ui::keys::kSpace);
    EXPECT_TRUE(form->ConcursosScrollBox->Visible()) << "space clicked the focused button";
    EXPECT_EQ(offset(), -150);
}

TEST_F(Scrolling, KeysWaitWhileTheMouseHoldsTheThumb) {
    const ui::TPoint start = on_bar(bar->ThumbRect());
    down(start);
    move(start.X, start.Y + 93);
    // 93 pixels at 3.72 a step is exactly 25.
    ASSERT_EQ(bar->Position(), 25);
    key(K::KeyDown, ui::keys::kEnd);
    EXPECT_EQ(bar->Position(), 25) << "the thumb stays under the pointer";
    up({start.X, start.Y + 93});
    key(K::KeyDown, ui::keys::kEnd);
    EXPECT_EQ(bar->Position(), 100);
    expect_consistent();
}

TEST_F(Scrolling, AStepRepaintsOnlyThePage) {
    // Drawing a frame first uses up pending repaints, so Update() below returns the areas of this
    // step alone.
    frame();
    click(bar_point(17 + 300));
    const std::vector<ui::TRect> areas = form->Update();
    ASSERT_FALSE(areas.empty());
    // An area equals its intersection with the page exactly when it lies wholly inside it.
    for (const ui::TRect& a : areas)
        EXPECT_EQ(a.Intersect(form->ConcursosScrollBox->FormRect()), a) << a.Left << "," << a.Top;
}

TEST_F(Scrolling, HandlerIgnoresOutOfRangeAndUnchangedPositions) {
    // -1, 101 and 1000 are out of range and 0 is the position already held, so none may move the
    // page. Calling the form's handler directly bypasses the recording wrapper.
    for (int pos : {-1, 101, 0, 1000}) form->FlatScrollBarScroll(bar, pos);
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(form->LastScrollPosition(), 0);
    form->FlatScrollBarScroll(bar, 100);
    EXPECT_EQ(offset(), -1500);
    form->FlatScrollBarScroll(bar, 40);
    EXPECT_EQ(offset(), -600);
    // The bar itself stays where it is: the handler never moves it.
    EXPECT_EQ(bar->Position(), 0);
}

// The reference pictures were made by this code: they only tell that the
// page's look changed. Whether it is right is judged by the checks above
// (offsets, positions, colours at points).
class PageAtPosition : public Scrolling, public testing::WithParamInterface<int> {};

TEST_P(PageAtPosition, MatchesItsReference) {
    const int pos = GetParam();
    const ui::TPoint start = on_bar(bar->ThumbRect());
    down(start);
    // The division is exact for the positions used: 50 gives 186 pixels and 100 gives 372.
    move(start.X, start.Y + pos * 372 / 100);
    up({start.X, start.Y + pos * 372 / 100});
    rest();
    // Stops before the picture check, so that a failed drag is not mistaken for a changed look.
    ASSERT_EQ(bar->Position(), pos);
    EXPECT_EQ(testing_support::compare_with_reference(testing_support::crop(frame(), form->ConcursosScrollBox->FormRect()),
                                                      "concursos-at-" + std::to_string(pos)),
              "");
}

INSTANTIATE_TEST_SUITE_P(Positions, PageAtPosition, testing::Values(0, 50, 100));

}  // namespace
