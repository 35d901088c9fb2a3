// The widget layer on its own: dispatch rules, repainting, text and timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ui/flat.h"
#include "ui/form.h"
#include "ui/font.h"
#include "ui/font_files.h"
#include "ui/null_platform.h"
#include "ui/stdctrls.h"

#if !defined(_WIN32)
#  include <sys/resource.h>
#endif

namespace {

using K = ui::InputEvent::Kind;
using ui::TMouseButton;

// Two buttons side by side on a form, recording what happens to them.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetClientSize(200, 100);
        a = add("A", 10);
        b = add("B", 110);
    }
    ui::TFlatButton* add(const std::string& name, int left) {
        auto btn = std::make_unique<ui::TFlatButton>();
        btn->SetName(name);
        btn->SetBounds(left, 10, 80, 80);
        auto* p = btn.get();
        p->OnMouseEnter = [this, name](ui::TObject*) { log.push_back(name + ".enter"); };
        p->OnMouseLeave = [this, name](ui::TObject*) { log.push_back(name + ".leave"); };
        p->OnMouseDown = [this, name](ui::TObject*, TMouseButton, ui::TShiftState, int x, int y) {
            log.push_back(name + ".down " + std::to_string(x) + "," + std::to_string(y));
        };
        p->OnMouseUp = [this, name](ui::TObject*, TMouseButton, ui::TShiftState, int x, int y) {
            log.push_back(name + ".up " + std::to_string(x) + "," + std::to_string(y));
        };
        p->OnMouseMove = [this, name](ui::TObject*, ui::TShiftState, int x, int y) {
            log.push_back(name + ".move " + std::to_string(x) + "," + std::to_string(y));
        };
        p->OnClick = [this, name](ui::TObject*) { log.push_back(name + ".click"); };
        form.InsertControl(std::move(btn));
        return p;
    }
    void send(K kind, int x, int y, TMouseButton button = TMouseButton::mbLeft) {
        ui::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = button;
        form.HandleInput(e);
    }

    ui::TForm form;
    ui::TFlatButton* a = nullptr;
    ui::TFlatButton* b = nullptr;
    std::vector<std::string> log;
};

TEST_F(Dispatch, EnterAndLeaveOnlyWhenTheHoveredControlChanges) {
    send(K::MouseMove, 20, 20);
    send(K::MouseMove, 21, 20);
    send(K::MouseMove, 100, 20);  // between the two: the form itself
    send(K::MouseMove, 120, 20);
    send(K::PointerLeft, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"A.enter", "A.move 10,10", "A.move 11,10", "A.leave", "B.enter",
                                             "B.move 10,10", "B.leave"}));
}

TEST_F(Dispatch, ThePressedControlGetsEverythingUntilAllButtonsAreUp) {
    send(K::MouseMove, 20, 20);
    send(K::MouseDown, 20, 20);
    send(K::MouseDown, 20, 20, TMouseButton::mbRight);
    send(K::MouseMove, 150, 50);  // over B, but A holds the mouse
    send(K::MouseUp, 150, 50);
    send(K::MouseMove, 160, 50);  // the right button is still down
    send(K::MouseUp, 160, 50, TMouseButton::mbRight);
    send(K::MouseMove, 161, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"A.enter", "A.move 10,10", "A.down 10,10", "A.down 10,10", "A.leave",
                                             "B.enter", "A.move 140,40", "A.up 140,40", "A.move 150,40",
                                             "A.up 150,40", "B.move 51,40"}));
    EXPECT_EQ(form.CapturedControl(), nullptr);
}

TEST_F(Dispatch, ClickNeedsLeftPressAndReleaseOverTheSameControl) {
    struct Case {
        int down_x, up_x;
        TMouseButton button;
        bool click;
    };
    for (const Case c : {Case{20, 30, TMouseButton::mbLeft, true}, Case{20, 150, TMouseButton::mbLeft, false},
                         Case{150, 20, TMouseButton::mbLeft, false}, Case{20, 20, TMouseButton::mbRight, false},
                         Case{20, 20, TMouseButton::mbMiddle, false}}) {
        log.clear();
        send(K::MouseMove, c.down_x, 20);
        send(K::MouseDown, c.down_x, 20, c.button);
        send(K::MouseMove, c.up_x, 20);
        send(K::MouseUp, c.up_x, 20, c.button);
        const bool clicked = !log.empty() && log.back().ends_with(".click");
        EXPECT_EQ(clicked, c.click) << c.down_x << "->" << c.up_x;
        if (clicked) {
            EXPECT_NE(log[log.size() - 2].find(".up "), std::string::npos) << "mouse-up comes first";
        }
    }
}

TEST_F(Dispatch, HiddenAndDestroyedControlsAreForgotten) {
    send(K::MouseMove, 20, 20);
    send(K::MouseDown, 20, 20);
    EXPECT_EQ(form.FocusedControl(), a);
    a->SetVisible(false);
    EXPECT_EQ(form.HoveredControl(), nullptr);
    EXPECT_EQ(form.CapturedControl(), nullptr);
    EXPECT_EQ(form.FocusedControl(), nullptr);
    // A hidden control is not found under the pointer.
    send(K::MouseMove, 21, 20);
    EXPECT_EQ(form.HoveredControl(), &form);

    send(K::MouseMove, 120, 20);
    send(K::MouseDown, 120, 20);
    ASSERT_EQ(form.HoveredControl(), b);
    ASSERT_EQ(form.CapturedControl(), b);
    ASSERT_EQ(form.FocusedControl(), b);
    form.DestroyControl(b);
    EXPECT_EQ(form.HoveredControl(), nullptr);
    EXPECT_EQ(form.CapturedControl(), nullptr);
    EXPECT_EQ(form.FocusedControl(), nullptr);
    // Input goes on without touching what is gone.
    send(K::MouseMove, 130, 20);
    send(K::MouseUp, 130, 20);
    EXPECT_EQ(form.HoveredControl(), &form);
}

// Activation listeners belong to a control (the title strip is one): once
// the control is gone nothing may call into it, even when an earlier
// listener is what destroyed it.
TEST_F(Dispatch, ActivationListenersGoWithTheirControl) {
    std::vector<std::string> heard;
    form.AddActivationListener(a, [&](bool active) {
        heard.push_back(std::string("A ") + (active ? "on" : "off"));
        if (!active) form.DestroyControl(b);
    });
    form.AddActivationListener(b, [&](bool active) { heard.push_back(std::string("B ") + (active ? "on" : "off")); });
    send(K::Activate, 0, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"A on", "B on"}));
    heard.clear();
    send(K::Deactivate, 0, 0);
    EXPECT_EQ(heard, std::vector<std::string>{"A off"}) << "B's listener went with B";
    heard.clear();
    form.DestroyControl(a);
    send(K::Activate, 0, 0);
    EXPECT_TRUE(heard.empty());
}

TEST_F(Dispatch, DisabledControlsLetThePointerThroughToTheirParent) {
    a->SetEnabled(false);
    send(K::MouseMove, 20, 20);
    send(K::MouseDown, 20, 20);
    send(K::MouseUp, 20, 20);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(form.HoveredControl(), &form);
    EXPECT_EQ(form.FocusedControl(), nullptr);
    a->SetEnabled(true);
    send(K::MouseMove, 21, 20);
    EXPECT_EQ(form.HoveredControl(), a);
}

// A control that holds the mouse and is hidden, disabled or destroyed hears
// that it lost it, and ends what the press started: no pressed look, no
// repeat, no drag, and the next press works as the first one did.
class CaptureLoss : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        form.SetClientSize(200, 200);
        auto holder = std::make_unique<ui::TPanel>();
        holder->SetBounds(0, 0, 200, 200);
        panel = static_cast<ui::TPanel*>(form.InsertControl(std::move(holder)));
        auto b = std::make_unique<ui::TFlatButton>();
        b->SetBounds(10, 10, 40, 40);
        button = static_cast<ui::TFlatButton*>(panel->InsertControl(std::move(b)));
        auto s = std::make_unique<ui::TFlatScrollbar>();
        s->SetAlign(ui::TAlign::alNone);
        s->SetBounds(100, 0, 17, 200);
        bar = static_cast<ui::TFlatScrollbar*>(panel->InsertControl(std::move(s)));
        bar->OnScroll = [this](ui::TObject*, int pos) { scrolls.push_back(pos); };
        button->OnClick = [this](ui::TObject*) { ++clicks; };
    }
    void send(K kind, int x, int y) {
        ui::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        form.HandleInput(e);
    }
    // Takes the mouse away from whatever holds it, the way the case says.
    void withdraw() {
        const std::string how = GetParam();
        if (how == "hidden") panel->SetVisible(false);
        if (how == "disabled") panel->SetEnabled(false);
        if (how == "destroyed") form.DestroyControl(panel);
        if (how == "deactivated") send(K::Deactivate, 0, 0);
        if (how == "left") send(K::PointerLeft, -1, -1);
    }
    void restore() {
        const std::string how = GetParam();
        if (how == "hidden") panel->SetVisible(true);
        if (how == "disabled") panel->SetEnabled(true);
        if (how == "deactivated") send(K::Activate, 0, 0);
    }
    bool destroyed() const { return std::string(GetParam()) == "destroyed"; }

    ui::TForm form;
    ui::TPanel* panel = nullptr;
    ui::TFlatButton* button = nullptr;
    ui::TFlatScrollbar* bar = nullptr;
    std::vector<int> scrolls;
    int clicks = 0;
};

TEST_P(CaptureLoss, ButtonDropsItsPressedLook) {
    send(K::MouseMove, 20, 20);
    send(K::MouseDown, 20, 20);
    ASSERT_TRUE(button->Down());
    withdraw();
    EXPECT_EQ(form.CapturedControl(), nullptr);
    if (destroyed()) return;
    EXPECT_FALSE(button->Pressed());
    EXPECT_FALSE(button->MouseInside()) << "shown again, it would light up with no pointer over it";
    send(K::MouseUp, 20, 20);
    EXPECT_EQ(clicks, 0) << "a press the button lost is no click";
    restore();
    send(K::MouseMove, 21, 20);
    send(K::MouseDown, 21, 20);
    send(K::MouseUp, 21, 20);
    EXPECT_EQ(clicks, 1);
}

TEST_P(CaptureLoss, ScrollBarStopsItsRepeatAndItsDrag) {
    const ui::TPoint down_arrow{108, 190};
    send(K::MouseMove, down_arrow.X, down_arrow.Y);
    send(K::MouseDown, down_arrow.X, down_arrow.Y);
    form.AdvanceTime(30);
    ASSERT_EQ(scrolls, (std::vector<int>{1, 2, 3}));
    withdraw();
    EXPECT_FALSE(form.TimerRunning()) << "the arrow's repeat outlived the press";
    form.AdvanceTime(100);
    send(K::MouseUp, down_arrow.X, down_arrow.Y);
    form.AdvanceTime(200);
    EXPECT_EQ(scrolls.size(), 3u);
    if (destroyed()) return;
    EXPECT_FALSE(bar->Repeating());

    // The bar takes the next press, a thumb drag here, and ends it the same way.
    restore();
    const ui::TRect thumb = bar->ThumbRect();
    const int thumb_y = thumb.Top + thumb.Height() / 2;
    send(K::MouseMove, 108, thumb_y);
    send(K::MouseDown, 108, thumb_y);
    send(K::MouseMove, 108, thumb_y + 50);
    ASSERT_GT(bar->Position(), 3) << "the press after the lost one was ignored";
    const int dragged_to = bar->Position();
    scrolls.clear();
    withdraw();
    restore();
    send(K::MouseMove, 108, thumb_y + 120);
    EXPECT_EQ(bar->Position(), dragged_to) << "the drag went on after the capture was lost";
}

// The window deactivated: another window takes the mouse, and this one
// hears nothing of the release.
INSTANTIATE_TEST_SUITE_P(Withdrawn, CaptureLoss, ::testing::Values("hidden", "disabled", "destroyed", "deactivated"));

// A hovered control that loses the pointer without a move (hidden,
// disabled, destroyed, the pointer leaving the window) hears its leave, and
// is painted plainly again: shown again, it would still look hot wherever
// the pointer is by then.
class HoverLoss : public CaptureLoss {};

TEST_P(HoverLoss, ButtonHearsItsLeaveAndDropsItsHoverLook) {
    int leaves = 0;
    button->OnMouseLeave = [&](ui::TObject*) { ++leaves; };
    send(K::MouseMove, 20, 20);
    ASSERT_TRUE(button->MouseInside());
    withdraw();
    EXPECT_EQ(leaves, 1);
    EXPECT_NE(form.HoveredControl(), button);
    if (destroyed()) return;
    EXPECT_FALSE(button->MouseInside());
    restore();
    send(K::MouseMove, 180, 180);  // the pointer comes back elsewhere
    EXPECT_FALSE(button->MouseInside());
    EXPECT_EQ(leaves, 1) << "one leave per loss";
    // And it lights up again when the pointer comes back to it.
    send(K::MouseMove, 20, 20);
    EXPECT_TRUE(button->MouseInside());
}

TEST_P(HoverLoss, ScrollBarArrowDropsItsHoverLook) {
    int leaves = 0;
    bar->OnMouseLeave = [&](ui::TObject*) { ++leaves; };
    send(K::MouseMove, 108, 190);
    ASSERT_TRUE(bar->Hot());
    withdraw();
    EXPECT_EQ(leaves, 1);
    if (destroyed()) return;
    EXPECT_FALSE(bar->Hot());
    restore();
    send(K::MouseMove, 20, 20);
    EXPECT_FALSE(bar->Hot());
    // Painted plainly: the arrow's face is the bar's own button colour.
    form.Update();
    const ui::TRect arrow = bar->DownArrowRect();
    EXPECT_EQ(form.GetSurface().pixel(100 + arrow.Left + 3, arrow.Top + 3), ui::to_argb(bar->ButtonColor()));
}

INSTANTIATE_TEST_SUITE_P(Lost, HoverLoss, ::testing::Values("hidden", "disabled", "destroyed", "left"));

TEST(Repaint, SettersRepaintOnlyOnChangeAndOnlyTheirArea) {
    ui::TForm form;
    form.SetClientSize(100, 100);
    auto panel = std::make_unique<ui::TPanel>();
    panel->SetBounds(10, 20, 30, 40);
    panel->SetBevelOuter(ui::TBevelCut::bvNone);
    auto* p = panel.get();
    form.InsertControl(std::move(panel));
    form.Update();
    p->SetColor(p->Color());
    EXPECT_TRUE(form.Update().empty());
    p->SetColor(0x0000FF);
    const auto areas = form.Update();
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], ui::TRect::Bounds(10, 20, 30, 40));
    EXPECT_EQ(form.GetSurface().pixel(15, 25), 0xFFFF0000u);
    // Moving repaints where it was and where it is.
    p->SetLeft(50);
    ui::TRect all;
    for (const ui::TRect& r : form.Update()) all = all.Union(r);
    EXPECT_EQ(all, ui::TRect(10, 20, 80, 60));
    EXPECT_EQ(form.GetSurface().pixel(15, 25), ui::to_argb(ui::clBtnFace));
}

// Section buttons swap their pictures from an image list on every click.
TEST(Repaint, ImagesFromAListAreSharedAndRepaintOnlyWhenThePictureDiffers) {
    ui::TForm form;
    form.SetClientSize(40, 20);
    auto owned = std::make_unique<ui::TFlatButton>();
    owned->SetBounds(0, 0, 40, 20);
    ui::TFlatButton* button = owned.get();
    form.InsertControl(std::move(owned));
    ui::TImageList list;
    list.SetSize(2, 1);
    // Three images: red, green, and red again.
    ui::Pixels strip{6, 1, ui::PixelBuffer{0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000}};
    list.SetStrip(strip, "strip");
    form.Update();

    list.GetBitmap(0, button->Glyph());
    EXPECT_FALSE(form.Update().empty());
    ui::TBitmap other;
    list.GetBitmap(0, &other);
    EXPECT_EQ(other.GetPixels().argb.data(), button->Glyph()->GetPixels().argb.data()) << "copied, not shared";
    list.GetBitmap(2, button->Glyph());
    EXPECT_TRUE(form.Update().empty()) << "another image with the same pixels repainted";
    list.GetBitmap(1, button->Glyph());
    EXPECT_FALSE(form.Update().empty());
    EXPECT_EQ(button->Glyph()->GetPixels().at(1, 0), 0xFF00FF00u);
    list.GetBitmap(1, button->Glyph());
    EXPECT_TRUE(form.Update().empty());
}

// Painting into memory the window system lends, rows wider than the surface.
TEST(Repaint, ALentSurfacePaintsIntoTheLentRowsAndKeepsItsPixelsWhenTakenBack) {
    ui::Surface s(5, 3, 0xFF112233);
    const std::uint32_t pad = 0xDEADBEEF;
    std::vector<std::uint32_t> window(8 * 3, pad);  // 8 pixels from one row to the next
    s.lend(window.data(), 8);
    ASSERT_TRUE(s.lent());
    EXPECT_EQ(window[0], 0xFF112233u) << "lending moves what was painted";
    EXPECT_EQ(window[2 * 8 + 4], 0xFF112233u);
    ui::Canvas c(s, {0, 0}, ui::TRect{0, 0, 5, 3});
    c.fill_rect(ui::TRect{3, 1, 9, 9}, 0xFF00FF00);  // clipped to the surface, not the rows
    EXPECT_EQ(window[1 * 8 + 3], 0xFF00FF00u);
    EXPECT_EQ(window[2 * 8 + 4], 0xFF00FF00u);
    for (int y = 0; y < 3; ++y)
        for (int x = 5; x < 8; ++x) EXPECT_EQ(window[y * 8 + x], pad) << "beyond the row at " << x << "," << y;

    s.keep();
    EXPECT_FALSE(s.lent());
    std::fill(window.begin(), window.end(), pad);  // the window memory is gone
    EXPECT_EQ(s.pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(s.pixel(4, 2), 0xFF00FF00u);
    EXPECT_EQ(s.to_pixels().argb.size(), 15u);

    s.lend(window.data(), 8);
    s.lose();
    EXPECT_FALSE(s.lent());
    s.row(2)[4] = 1;  // its own memory again: the window's is untouched
    EXPECT_EQ(window[2 * 8 + 4], 0xFF00FF00u);
}

// Moving a lent surface hands the window's memory on; the one moved from
// keeps no pointer into it, so painting it cannot reach the window.
TEST(Repaint, AMovedSurfaceTakesTheLentMemoryWithIt) {
    std::vector<std::uint32_t> window(4 * 2, 0);
    ui::Surface lent(4, 2, 0xFF112233);
    lent.lend(window.data(), 4);

    ui::Surface moved(std::move(lent));
    EXPECT_TRUE(moved.lent());
    EXPECT_FALSE(lent.lent()) << "two surfaces share the window's memory";
    EXPECT_EQ(lent.width(), 0);
    moved.row(1)[3] = 0xFF00FF00u;
    EXPECT_EQ(window[7], 0xFF00FF00u);

    ui::Surface assigned(2, 2);
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.lent());
    EXPECT_FALSE(moved.lent()) << "two surfaces share the window's memory";
    EXPECT_EQ(moved.height(), 0);
    EXPECT_EQ(assigned.pixel(3, 1), 0xFF00FF00u);
    assigned.keep();
    std::fill(window.begin(), window.end(), 0u);
    EXPECT_EQ(assigned.pixel(0, 0), 0xFF112233u);
}

// A backend whose window memory was replaced, and the pixels with it.
class LosingPlatform : public ui::NullPlatform {
public:
    bool present(ui::Surface& surface, const std::vector<ui::TRect>& areas) override {
        NullPlatform::present(surface, areas);
        if (!lose_next) return true;
        lose_next = false;
        for (int y = 0; y < surface.height(); ++y) std::fill_n(surface.row(y), surface.width(), 0xFF00FF00u);
        return false;
    }
    bool lose_next = false;
};

TEST(Repaint, PixelsLostOnTheWayToTheScreenArePaintedAgainWhole) {
    auto make = [](ui::TForm& form) {
        form.SetClientSize(60, 40);
        auto panel = std::make_unique<ui::TPanel>();
        panel->SetBounds(10, 10, 20, 20);
        form.InsertControl(std::move(panel));
    };
    ui::TForm reference;
    make(reference);
    reference.Update();
    ui::TForm form;
    make(form);
    LosingPlatform screen;
    form.AttachPlatform(&screen);
    form.Update();
    screen.presented.clear();
    screen.lose_next = true;
    form.InvalidateRect(ui::TRect{0, 0, 5, 5});  // a small change, then the loss
    form.Update();
    ASSERT_EQ(screen.presented.size(), 2u);
    EXPECT_EQ(screen.presented[0], ui::TRect(0, 0, 5, 5));
    EXPECT_EQ(screen.presented[1], form.ClientRect()) << "everything again, not just the change";
    EXPECT_TRUE(form.GetSurface().to_pixels().argb == reference.GetSurface().to_pixels().argb);
    form.AttachPlatform(nullptr);
}

TEST(Text, TheWindowFontIsTheThirteenPixelBitmapFace) {
    ui::FontEngine& fe = ui::FontEngine::instance();
    ui::TFont regular;
    const ui::TextMetrics m = fe.metrics(regular);
    EXPECT_EQ(m.ascent, 11);
    EXPECT_EQ(m.height, 13);
    // Bold is one pixel wider per character; italic leans out but keeps advances.
    ui::TFont bold = regular, italic = regular;
    bold.Style = ui::fsBold;
    italic.Style = ui::fsItalic;
    const std::string s = "Demoscene";
    EXPECT_EQ(fe.text_width(bold, s), fe.text_width(regular, s) + static_cast<int>(s.size()));
    EXPECT_EQ(fe.text_width(italic, s), fe.text_width(regular, s));
    EXPECT_GT(fe.metrics(italic).overhang, 0);
}

// Draws a string on white and returns its pixels.
ui::PixelBuffer render(const std::string& text, unsigned style = 0) {
    ui::Surface s(60, 13, 0xFFFFFFFF);
    ui::Canvas c(s, {0, 0}, ui::TRect{0, 0, 60, 13});
    ui::TFont f;
    f.Style = style;
    ui::FontEngine::instance().draw_text(c, 0, 0, f, text, 0xFF000000);
    return s.to_pixels().argb;
}

TEST(Text, FacesAreFoundAgainAfterTheFontConfigurationIsLetGo) {
    const auto any = [](const ui::FontFile&) { return true; };
    const ui::FontFile before = ui::find_font_file("Verdana", 11, any);
    ui::release_font_files();
    ui::release_font_files();  // twice is nothing more
    EXPECT_EQ(ui::find_font_file("Verdana", 11, any).path, before.path);
    ui::release_font_files();
    ui::prepare_font_files();
    EXPECT_EQ(ui::find_font_file("Verdana", 11, any).path, before.path);
    EXPECT_THROW(ui::find_font_file("Comic Relief", 11, any), ui::Exception);
}

#if !defined(_WIN32)
// What the process has mapped now, in bytes.
std::size_t address_space_in_use() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:")) return std::stoul(line.substr(7)) * 1024;
    return 0;
}

// fontconfig leaves out whatever its own allocations could not read (a
// cache it could not map, a face it could not open), and the face then
// looks missing. With the address space nearly used up when a face is
// missing, the error says it is memory. The configuration holds only an
// empty folder, so that the face is missing whatever fontconfig could still
// do; in a child of its own, as the limit is for the rest of its life.
TEST(Text, AFaceMissingWithTheAddressSpaceUsedUpIsToldAsMemory) {
    const std::string folder = testing::TempDir() + "no_faces";
    std::filesystem::create_directories(folder + "/fonts");
    const std::string conf = folder + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << folder << "/fonts</dir><cachedir>"
                        << folder << "/cache</cachedir></fontconfig>\n";
    const auto look = [&](bool starved) {
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        ui::release_font_files();
        ui::prepare_font_files();
        std::string said;
        said.reserve(4096);  // the answer needs no memory of its own
        const rlimit limit{address_space_in_use() + (std::size_t{1} << 20), RLIM_INFINITY};
        if (starved && ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
        try {
            said = ui::find_font_file("Verdana", 11, [](const ui::FontFile&) { return true; }).path;
        } catch (const ui::Exception& e) {
            said = e.what();
        }
        std::fprintf(stderr, "%s\n", said.c_str());
        std::_Exit(0);
    };
    EXPECT_EXIT(look(true), testing::ExitedWithCode(0), "could not be looked for: there is not enough memory");
    // With room to spare, a missing face is said to be missing.
    EXPECT_EXIT(look(false), testing::ExitedWithCode(0), "font 'Verdana' is not available: looked for");
    std::filesystem::remove_all(folder);
}
#endif

TEST(Text, AccentsAndSpanishPunctuationComeFromUtf8) {
    // Each accented letter draws differently from its plain letter, and not as the default glyph.
    const std::pair<const char*, const char*> pairs[] = {{"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"},
                                                         {"ú", "u"}, {"ñ", "n"}, {"¿", "?"}, {"¡", "!"}};
    for (auto [accented, plain] : pairs) {
        EXPECT_NE(render(accented), render(plain)) << accented;
        EXPECT_NE(render(accented), render("\x7f")) << accented;
    }
    // Broken UTF-8 is not dropped: each broken sequence still draws a mark,
    // and a letter before it draws as itself.
    const auto blank = render("");
    for (const char* broken : {"\xC3", "\xE2\x82", "\xFF\xFE"}) EXPECT_NE(render(broken), blank) << broken;
    EXPECT_NE(render("a\xE2\x82"), render("a")) << "a broken sequence after a letter";
}

TEST(Text, UnderlineIsOnePixelBelowTheBaseline) {
    const auto plain = render("ab");
    const auto under = render("ab", ui::fsUnderline);
    int changed_rows = 0, row = -1;
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 60; ++x)
            if (plain[y * 60 + x] != under[y * 60 + x]) {
                if (row != y) ++changed_rows;
                row = y;
            }
    EXPECT_EQ(changed_rows, 1);
    EXPECT_EQ(row, 12);
}

TEST(Timers, RepeatAtTheirPeriodAndCanBeKilledFromTheirOwnCallback) {
    ui::TForm form;
    std::vector<std::uint64_t> fired;
    int id = 0;
    id = form.SetTimer(10, [&] {
        fired.push_back(form.Now());
        if (fired.size() == 3) form.KillTimer(id);
    });
    form.AdvanceTime(9);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(form.NextDeadline(), 1);
    form.AdvanceTime(35);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{10, 20, 30}));
    form.AdvanceTime(100);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(form.NextDeadline(), -1) << "an idle form sleeps until the next event";
}

}  // namespace
