// Section navigation: input sequences fed as the desktop would, checking
// which handlers ran in what order, the buttons' images and the pages shown.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/image_io.h"
#include "support/window_fixture.h"

namespace {

using testing_support::WindowFixture;
using K = ui::InputEvent::Kind;
using ui::TMouseButton;

// Drives the window with raw pointer and key events and judges the result by three readings: the
// log of handlers in the order they ran, the strip image each section button shows, and the page
// that is visible. The wrappers put around the buttons' handlers in SetUp write the log and then
// call the real handler, so the window still behaves as it does without them. The tables and tests
// below compare these readings with exact expected values.
class Navigation : public WindowFixture {
protected:
    // The base SetUp has to run first, because buttons() reads the section buttons through form.
    void SetUp() override {
        WindowFixture::SetUp();
        log.clear();
        // Wrap every bound handler so the order in which they run is recorded.
        for (ui::TFlatButton* b : buttons()) {
            // The last six characters are dropped, so ConcursosButton logs as "Concursos" and its
            // click as "ConcursosClick".
            const std::string n = b->Name().substr(0, b->Name().size() - 6);  // without "Button"
            // The bound handler is copied out before the property is overwritten and captured by
            // value. A wrapper that read b->OnClick when it ran would find itself there and call
            // itself without end.
            auto click = b->OnClick;
            b->OnClick = [this, click, n](ui::TObject* s) { log.push_back(n + "Click"), click(s); };
            auto down = b->OnMouseDown;
            b->OnMouseDown = [this, down, n](ui::TObject* s, TMouseButton bt, ui::TShiftState sh, int x, int y) {
                log.push_back(n + "MouseDown"), down(s, bt, sh, x, y);
            };
            auto mv = b->OnMouseMove;
            b->OnMouseMove = [this, mv, n](ui::TObject* s, ui::TShiftState sh, int x, int y) {
                log.push_back(n + "MouseMove"), mv(s, sh, x, y);
            };
            auto up = b->OnMouseUp;
            // Releases and leaves are logged under one name for all four buttons, so the log alone
            // does not tell which button got them; the neighbouring entries do.
            b->OnMouseUp = [this, up](ui::TObject* s, TMouseButton bt, ui::TShiftState sh, int x, int y) {
                log.push_back("AllButtonMouseUp"), up(s, bt, sh, x, y);
            };
            auto leave = b->OnMouseLeave;
            b->OnMouseLeave = [this, leave](ui::TObject* s) { log.push_back("AllButtonMouseLeave"), leave(s); };
        }
    }

    std::vector<ui::TFlatButton*> buttons() const {
        return {form->ConcursosButton, form->LocalizacionButton, form->QueTraerButton, form->ProgramaButton};
    }

    // The strip image a button shows, or -1.
    int image_of(ui::TFlatButton* b) const {
        // The glyph is identified by its pixels, compared with each strip image in turn. If two
        // images were identical, the lower index would be returned.
        ui::TBitmap img;
        for (int i = 0; i < form->ButtonImageList->Count(); ++i) {
            form->ButtonImageList->GetBitmap(i, &img);
            if (img.GetPixels().argb == b->Glyph()->GetPixels().argb) return i;
        }
        return -1;
    }
    // Images of Concursos, Localizacion, Que traer, Programa.
    std::vector<int> images() const {
        std::vector<int> out;
        for (ui::TFlatButton* b : buttons()) out.push_back(image_of(b));
        return out;
    }
    // Each button has an even image at rest and the next odd one when lit, so the remainders add
    // up to the number of lit buttons: {0, 2, 6, 5} gives 0 + 0 + 0 + 1 = 1.
    int lit() const {
        int n = 0;
        for (int i : images()) n += i % 2;
        return n;
    }
    // Visible pages are joined with "+", so two pages showing at once give a string that matches
    // no single page name and the comparison fails.
    std::string page() const {
        std::string shown;
        for (auto* p : {form->ConcursosScrollBox, form->LocalizacionScrollBox, form->QueTraerScrollBox,
                        form->ProgramaScrollBox})
            if (p->Visible()) shown += (shown.empty() ? "" : "+") + p->Name();
        return shown.empty() ? "none" : shown;
    }

    std::vector<std::string> log;
};

// A point over each button, a point on the background strip between two
// buttons, and one far from every button.
ui::TPoint over(const char* which) {
    // Copied into a string so that == compares the text and not the pointers. A name that is not
    // listed gets the "away" point. In the sums, 32 is the top of FondoPanel's client area in the
    // window, so "Programa" is at y 32 + 299 + 24 = 355.
    const std::string w = which;
    if (w == "Programa") return {75, 32 + 299 + 24};
    if (w == "Localizacion") return {75, 32 + 102 + 24};
    if (w == "QueTraer") return {75, 32 + 199 + 24};
    if (w == "Concursos") return {75, 32 + 406 + 24};
    if (w == "gap") return {75, 32 + 175};  // between Localizacion and Que traer
    return {400, 600};                      // "away": the background, bottom middle
}

// The button defaults to the left one, so moves and ordinary presses need only a kind and a place.
struct Step {
    K kind;
    const char* where;
    TMouseButton button = TMouseButton::mbLeft;
};

// The handlers are the complete log and not a selection: an extra, missing or reordered call fails
// the case. Images and page describe the state after the last step.
struct Sequence {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> handlers;
    std::vector<int> images;  // Concursos, Localizacion, Que traer, Programa
    const char* page;
};

// Each case starts from a new window, with images {0, 2, 6, 4} and no page. A click is logged
// after the release that causes it. In the drag-off case the held button still gets the move and
// the release made away from it, which is why ConcursosMouseMove follows the leave, and yet no
// click comes.
const std::vector<Sequence> kSequences = {
    {"hover", {{K::MouseMove, "Programa"}}, {"ProgramaMouseMove"}, {0, 2, 6, 5}, "none"},
    {"press",
     {{K::MouseMove, "Programa"}, {K::MouseDown, "Programa"}},
     {"ProgramaMouseMove", "ProgramaMouseDown"},
     {0, 2, 6, 5},
     "none"},
    {"release over the button is a click",
     {{K::MouseMove, "Programa"}, {K::MouseDown, "Programa"}, {K::MouseUp, "Programa"}},
     {"ProgramaMouseMove", "ProgramaMouseDown", "AllButtonMouseUp", "ProgramaClick"},
     {0, 2, 6, 5},
     "ProgramaScrollBox"},
    {"release after dragging off is no click",
     {{K::MouseMove, "Concursos"}, {K::MouseDown, "Concursos"}, {K::MouseMove, "away"}, {K::MouseUp, "away"}},
     {"ConcursosMouseMove", "ConcursosMouseDown", "AllButtonMouseLeave", "ConcursosMouseMove", "AllButtonMouseUp"},
     {0, 2, 6, 4},
     "none"},
    {"the same button twice keeps its page",
     {{K::MouseMove, "QueTraer"}, {K::MouseDown, "QueTraer"}, {K::MouseUp, "QueTraer"}, {K::MouseDown, "QueTraer"},
      {K::MouseUp, "QueTraer"}},
     {"QueTraerMouseMove", "QueTraerMouseDown", "AllButtonMouseUp", "QueTraerClick", "QueTraerMouseDown",
      "AllButtonMouseUp", "QueTraerClick"},
     {0, 2, 7, 4},
     "QueTraerScrollBox"},
    {"from one button to the next across the background",
     {{K::MouseMove, "Localizacion"}, {K::MouseMove, "gap"}, {K::MouseMove, "QueTraer"}},
     {"LocalizacionMouseMove", "AllButtonMouseLeave", "QueTraerMouseMove"},
     {0, 2, 7, 4},
     "none"},
    {"right button press and release is no click",
     {{K::MouseMove, "Localizacion"}, {K::MouseDown, "Localizacion", TMouseButton::mbRight},
      {K::MouseUp, "Localizacion", TMouseButton::mbRight}},
     {"LocalizacionMouseMove", "LocalizacionMouseDown", "AllButtonMouseUp"},
     {0, 2, 6, 4},
     "none"},
    {"a click then leaving keeps the page and puts the button back",
     {{K::MouseMove, "Concursos"}, {K::MouseDown, "Concursos"}, {K::MouseUp, "Concursos"}, {K::MouseMove, "away"}},
     {"ConcursosMouseMove", "ConcursosMouseDown", "AllButtonMouseUp", "ConcursosClick", "AllButtonMouseLeave"},
     {0, 2, 6, 4},
     "ConcursosScrollBox"},
    {"pointer leaving the window",
     {{K::MouseMove, "Programa"}, {K::PointerLeft, "away"}},
     {"ProgramaMouseMove", "AllButtonMouseLeave"},
     {0, 2, 6, 4},
     "none"},
    {"another page replaces the first",
     {{K::MouseMove, "Programa"}, {K::MouseDown, "Programa"}, {K::MouseUp, "Programa"}, {K::MouseMove, "Concursos"},
      {K::MouseDown, "Concursos"}, {K::MouseUp, "Concursos"}},
     {"ProgramaMouseMove", "ProgramaMouseDown", "AllButtonMouseUp", "ProgramaClick", "AllButtonMouseLeave",
      "ConcursosMouseMove", "ConcursosMouseDown", "AllButtonMouseUp", "ConcursosClick"},
     {1, 2, 6, 4},
     "ConcursosScrollBox"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Sequence. It makes a failure show the case's name instead of the raw bytes of the struct.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class NavigationSequence : public Navigation, public testing::WithParamInterface<Sequence> {};

// The limit of one lit button is checked after every step, since a moment with two lit could be
// gone by the end. The log, images and page are compared once, after the whole sequence.
TEST_P(NavigationSequence, HandlersImagesAndPage) {
    const Sequence& s = GetParam();
    for (const Step& step : s.steps) {
        const ui::TPoint p = over(step.where);
        send(step.kind, p.X, p.Y, step.button);
        EXPECT_LE(lit(), 1) << "two buttons lit at once";
    }
    EXPECT_EQ(log, s.handlers);
    EXPECT_EQ(images(), s.images);
    EXPECT_EQ(page(), s.page);
}

INSTANTIATE_TEST_SUITE_P(Sequences, NavigationSequence, testing::ValuesIn(kSequences),
                         [](const testing::TestParamInfo<Sequence>& i) {
                             // Test names may hold only letters, digits and underscores, so
                             // "pointer leaving the window" becomes "pointer_leaving_the_window".
                             // Two cases must not end up with the same name after this, or the
                             // registration fails.
                             std::string name = i.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST_F(Navigation, SpaceReleaseWithFocusClicks) {
    // A left press gives the button the focus; drag off so it is no click yet.
    move(over("Localizacion"));
    down(over("Localizacion"));
    move(over("away"));
    up(over("away"));
    EXPECT_EQ(form->FocusedControl(), form->LocalizacionButton);
    EXPECT_EQ(page(), "none");
    // Drops the entries of the press and the drag, so that what follows holds only what the
    // keyboard caused.
    log.clear();
    key(K::KeyDown, ui::keys::kSpace);
    EXPECT_TRUE(log.empty()) << "the click comes on release";
    key(K::KeyUp, ui::keys::kSpace);
    EXPECT_EQ(log, std::vector<std::string>{"LocalizacionClick"});
    EXPECT_EQ(page(), "LocalizacionScrollBox");
    // Image 3 is the lit form of image 2: the click from the keyboard lights the button although
    // the pointer is away from it.
    EXPECT_EQ(images(), (std::vector<int>{0, 3, 6, 4}));
    // Other keys do nothing.
    key(K::KeyUp, ui::keys::kReturn);
    EXPECT_EQ(log.size(), 1u);
}

// With nothing focused, the Space release has no button to click, so no page opens.
TEST_F(Navigation, RightPressDoesNotTakeTheFocus) {
    down(over("Programa"), TMouseButton::mbRight);
    up(over("Programa"), TMouseButton::mbRight);
    EXPECT_EQ(form->FocusedControl(), nullptr);
    key(K::KeyUp, ui::keys::kSpace);
    EXPECT_EQ(page(), "none");
}

TEST_F(Navigation, HighlightImageShowsUnderThePointerAndPressedGlyphMovesOnePixel) {
    const ui::TRect r = form->ProgramaButton->FormRect();
    ui::TBitmap lit_image;
    // Image 5 is the lit form of the schedule button, whose resting image is 4.
    form->ButtonImageList->GetBitmap(5, &lit_image);
    const ui::Pixels& img = lit_image.GetPixels();

    // The decorative bars lie over the buttons' edges: compare inside them.
    move(over("Programa"));
    // Cropping to the button's rectangle makes the coordinates of the shot and of the glyph the
    // same.
    ui::Pixels shot = testing_support::crop(frame(), r);
    for (int y = 2; y < img.height - 2; ++y)
        for (int x = 2; x < img.width; ++x) {
            // The glyph's alpha bits are set to opaque before comparing, because the frame's
            // pixels are opaque; the colour bits are left as they are.
            ASSERT_EQ(shot.at(x, y), img.at(x, y) | 0xFF000000u) << "hover, at " << x << ", " << y;
        }

    down(over("Programa"));
    shot = testing_support::crop(frame(), r);
    // The bounds are one smaller than for the hover, because glyph pixel (x, y) is looked for at
    // (x + 1, y + 1). The last row read from the shot is still height - 3, clear of the bars.
    for (int y = 2; y + 1 < img.height - 2; ++y)
        for (int x = 2; x + 1 < img.width; ++x) {
            ASSERT_EQ(shot.at(x + 1, y + 1), img.at(x, y) | 0xFF000000u) << "pressed, at " << x << ", " << y;
        }
    // The face shows white where the glyph moved away from.
    EXPECT_EQ(shot.at(100, 0), 0xFFFFFFFFu);
}

TEST_F(Navigation, CursorIsTheHandOverControlsThatAskForIt) {
    struct Case {
        ui::TPoint at;
        ui::TCursor cursor;
    };
    const Case cases[] = {
        {over("Programa"), ui::TCursor::crHandPoint},
        {over("gap"), ui::TCursor::crArrow},
        {centre(form->QuitButton), ui::TCursor::crHandPoint},
        {centre(form->kpLinkImage), ui::TCursor::crHandPoint},
        {{400, 15}, ui::TCursor::crArrow},  // the title strip
        {centre(form->Image1), ui::TCursor::crArrow},
    };
    // All the points are visited in one window, so each move also has to undo the cursor left by
    // the previous one.
    for (const Case& c : cases) {
        move(c.at);
        EXPECT_EQ(form->CurrentCursor(), c.cursor) << c.at.X << ", " << c.at.Y;
    }
}

TEST_F(Navigation, HintAppearsAfterThePauseAndGoesAway) {
    move(over("Programa"));
    // One millisecond short of the pause must show nothing and the next one must show the hint,
    // which pins the limit exactly.
    wait(ui::TForm::kHintPauseMs - 1);
    EXPECT_FALSE(form->HintShowing());
    wait(1);
    ASSERT_TRUE(form->HintShowing());
    EXPECT_EQ(form->HintText(), "Asi sabras que es lo que ocurre en todo momento");
    // Drawn inside the window, near the pointer, on the hint colour.
    const ui::TRect hr = form->HintRect();
    // The size of the window is 802 x 633, and the right and bottom edges of the rectangle are
    // exclusive, so they may equal it.
    EXPECT_GE(hr.Left, 0);
    EXPECT_LE(hr.Right, 802);
    EXPECT_LE(hr.Bottom, 633);
    ui::Pixels shot = frame();
    EXPECT_EQ(shot.at(hr.Left + 2, hr.Top + 1), 0xFFFFFFE1u);
    EXPECT_EQ(shot.at(hr.Left, hr.Top), 0xFF000000u);
    // It goes after a few seconds, and what was under it comes back.
    wait(ui::TForm::kHintHidePauseMs);
    // The pointer has not moved since the hint appeared, so time alone takes it away.
    EXPECT_FALSE(form->HintShowing());
    shot = frame();
    EXPECT_NE(shot.at(hr.Left + 2, hr.Top + 1), 0xFFFFFFE1u);
}

TEST_F(Navigation, EveryHintShowsAndMovingOffHidesIt) {
    struct Case {
        ui::TControl* control;
        std::string text;
    };
    const Case cases[] = {
        {form->LocalizacionButton, "Lee esto, que si no luego te pierdes ;-)"},
        {form->QueTraerButton, "Y luego no nos vengas pidiendo un raton"},
        {form->ProgramaButton, "Asi sabras que es lo que ocurre en todo momento"},
        {form->ConcursosButton, "Party gaming suxxxxx!!! Scene rocks!!!"},
        {form->QuitButton, "bye, bye"},
        {form->Image1, "Musica - Tarvin, Programacion - Olm, Graficos - Ombrix"},
        {form->kpLinkImage, "www.kelvoraparty.example"},
    };
    // The same window serves every case, so each one depends on the hint of the one before being
    // gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        move(centre(c.control));
        wait(ui::TForm::kHintPauseMs);
        ASSERT_TRUE(form->HintShowing());
        EXPECT_EQ(form->HintText(), c.text);
        const ui::TRect hr = form->HintRect();
        EXPECT_TRUE(hr.Left >= 0 && hr.Top >= 0 && hr.Right <= 802 && hr.Bottom <= 633) << "kept inside the window";
        // The gap has no hint of its own. Moving there must hide the hint at once, without any
        // wait, and leaves the next control to start its pause afresh.
        move(over("gap"));
        EXPECT_FALSE(form->HintShowing());
    }
}

}  // namespace
