// Random input over the whole brochure window, without a display. A seeded
// generator plays pointer moves (also outside the window), presses and
// releases of every mouse button, clicks, wheel notches, keys, the pointer
// leaving, activation changes and time passing; after every one of them the
// window's invariants must hold:
//
//   - at most one page is visible;
//   - at most one section button shows its highlight image;
//   - the competitions page's content sits at -15 x the last scroll
//     position, which lies in 0...100, and every line moved by the same;
//   - the scroll bar shows the last scroll position (checked right after
//     each OnScroll as well) and stays on the page's right edge;
//   - a hint lies inside the window;
//   - no repeat timer runs while no mouse button is down;
//   - no control is drawn hot (a button or a scroll bar part in its hover
//     look) while the pointer is outside it or it is not shown;
//   - after a deactivation nothing is held (no capture, no pressed button
//     or part, no repeat, no drag) until the next press;
//   - what the dirty-area painting left on the surface equals a full repaint
//     (checked every so often: a missed dirty area shows up here).
//
// A failure names the seed and the event and lists the events before it.
// The run is the same for the same seed, so it replays exactly; the same
// variables also make longer runs by hand:
//
//   INFOFILE_FUZZ_SEED=7 INFOFILE_FUZZ_EVENTS=2000000 build/bin/input_fuzz_test
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"

namespace {

using K = ui::InputEvent::Kind;
using ui::TMouseButton;

// Enough for every handler to run many times per seed, small enough for the
// sanitizer build to stay quick.
constexpr long kDefaultEvents = 6000;
constexpr std::uint64_t kDefaultSeeds[] = {1, 2, 3, 0x5eed};
// How often the incremental picture is compared with a full repaint.
constexpr long kFullRepaintEvery = 250;
// How many events a failure report lists.
constexpr std::size_t kTrail = 16;

// Handlers the fuzzer must have run for a run to count: all of the section
// buttons', the scroll handler with a real change, the quit button and the link.
const char* const kMustRun[] = {
    "ConcursosButtonClick",    "ConcursosButtonMouseDown",    "ConcursosButtonMouseMove",
    "LocalizacionButtonClick", "LocalizacionButtonMouseDown", "LocalizacionButtonMouseMove",
    "QueTraerButtonClick",     "QueTraerButtonMouseDown",     "QueTraerButtonMouseMove",
    "ProgramaButtonClick",     "ProgramaButtonMouseDown",     "ProgramaButtonMouseMove",
    "AllButtonMouseUp",        "AllButtonMouseLeave",         "FlatScrollBarScroll with a change",
    "QuitButtonClick",         "kpLinkImageClick",
};

// One step of a run: an input event, or time passing.
struct Step {
    bool is_time = false;
    int ms = 0;
    ui::InputEvent input;
};

const char* button_name(TMouseButton b) {
    switch (b) {
        case TMouseButton::mbLeft: return "left";
        case TMouseButton::mbRight: return "right";
        case TMouseButton::mbMiddle: return "middle";
    }
    return "?";
}

std::string describe(const Step& s) {
    std::ostringstream out;
    if (s.is_time) {
        out << "time +" << s.ms << " ms";
        return out.str();
    }
    const ui::InputEvent& e = s.input;
    const auto at = [&] { return " at (" + std::to_string(e.x) + ", " + std::to_string(e.y) + ")"; };
    switch (e.kind) {
        case K::MouseMove: out << "move" << at(); break;
        case K::MouseDown: out << button_name(e.button) << " down" << at(); break;
        case K::MouseUp: out << button_name(e.button) << " up" << at(); break;
        case K::Wheel: out << "wheel " << e.wheel << at(); break;
        case K::PointerLeft: out << "pointer left"; break;
        case K::KeyDown: out << "key down 0x" << std::hex << e.key; break;
        case K::KeyUp: out << "key up 0x" << std::hex << e.key; break;
        case K::Activate: out << "activate"; break;
        case K::Deactivate: out << "deactivate"; break;
        case K::CloseRequest: out << "close request"; break;
        case K::Quit: out << "quit"; break;
        case K::RepaintAll: out << "repaint all"; break;
    }
    if (e.shift.Bits != 0) out << " shift 0x" << std::hex << e.shift.Bits;
    return out.str();
}

class WindowFuzzer {
public:
    explicit WindowFuzzer(std::uint64_t seed) : seed_(seed), random_(seed) {
        form_ = std::make_unique<TInfofileForm>(nullptr);
        form_->AttachPlatform(&platform_);
        form_->PaintAll();

        for (int i = 0; i < form_->ButtonImageList->Count(); ++i) {
            ui::TBitmap image;
            form_->ButtonImageList->GetBitmap(i, &image);
            images_.push_back(image.GetPixels());
        }
        first_line_ = dynamic_cast<ui::TLabel*>(form_->FindComponent("Label80"));
        last_line_ = dynamic_cast<ui::TLabel*>(form_->FindComponent("Label176"));
        if (!first_line_ || !last_line_) throw std::runtime_error("the competitions page lost its first or last line");
        first_line_top_ = first_line_->Top();
        last_line_top_ = last_line_->Top();
        bar_ = form_->ConcursosScrollBox->ScrollBar();
        collect_flat_buttons(form_.get());
        bar_home_ = {bar_->Left(), bar_->Top()};
        watch_handlers();
    }

    // Plays `events` steps; returns "" or what broke, where, and what led there.
    std::string run(long events) {
        for (index_ = 0; index_ < events; ++index_) {
            const Step step = next();
            trail_.push_back(step);
            if (trail_.size() > kTrail) trail_.pop_front();
            std::string broken;
            try {
                play(step);
                form_->Update();
                broken = check();
                if (broken.empty() && (index_ + 1) % kFullRepaintEvery == 0) broken = check_painting();
            } catch (const std::exception& e) {
                broken = std::string("an exception escaped: ") + e.what();
            }
            if (!broken.empty()) return report(broken);
            // The quit button closes the window; a real run would end there,
            // the fuzzer carries on with the same window.
            if (form_->Closed() && closed_at_ < 0) closed_at_ = index_;
            platform_.presented.clear();
        }
        return {};
    }

    const std::map<std::string, long>& calls() const { return calls_; }
    // The event that first closed the window, or -1.
    long closed_at() const { return closed_at_; }

private:
    // ---------------------------------------------------------------- watching handlers

    void collect_flat_buttons(ui::TControl* c) {
        if (auto* b = dynamic_cast<ui::TFlatButton*>(c)) flat_buttons_.push_back(b);
        for (const auto& child : c->Controls()) collect_flat_buttons(child.get());
    }

    // Wraps a bound event so every call is counted under the handler's name.
    // An unbound event is left alone: its handler then never counts, and the
    // coverage check names it.
    template <typename Event>
    void count(Event& event, const std::string& name) {
        if (!event) return;
        event = [this, inner = event, name](auto... args) {
            ++calls_[name];
            inner(args...);
        };
    }

    void watch_handlers() {
        const std::pair<ui::TFlatButton*, std::string> buttons[] = {
            {form_->ConcursosButton, "ConcursosButton"},
            {form_->LocalizacionButton, "LocalizacionButton"},
            {form_->QueTraerButton, "QueTraerButton"},
            {form_->ProgramaButton, "ProgramaButton"},
        };
        for (const auto& [button, name] : buttons) {
            count(button->OnClick, name + "Click");
            count(button->OnMouseDown, name + "MouseDown");
            count(button->OnMouseMove, name + "MouseMove");
            count(button->OnMouseUp, "AllButtonMouseUp");
            count(button->OnMouseLeave, "AllButtonMouseLeave");
        }
        count(form_->QuitButton->OnClick, "QuitButtonClick");
        count(form_->kpLinkImage->OnClick, "kpLinkImageClick");

        ui::TScrollEvent handler = bar_->OnScroll;
        bar_->OnScroll = [this, handler](ui::TObject* sender, int position) {
            const int before = form_->LastScrollPosition();
            if (handler) handler(sender, position);
            ++calls_["FlatScrollBarScroll"];
            if (form_->LastScrollPosition() != before) ++calls_["FlatScrollBarScroll with a change"];
            if (bar_->Position() != form_->LastScrollPosition() && broken_in_handler_.empty()) {
                broken_in_handler_ = "after OnScroll(" + std::to_string(position) + ") the bar shows " +
                                     std::to_string(bar_->Position()) + " but the last scroll position is " +
                                     std::to_string(form_->LastScrollPosition());
            }
        };
    }

    // ---------------------------------------------------------------- generating input

    // A number in lo...hi, the same on every platform for the same seed.
    int between(int lo, int hi) {
        return lo + static_cast<int>(random_() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return between(0, 99) < percent; }

    ui::TRect on_bar(const ui::TRect& local) const {
        const ui::TPoint o = bar_->FormOrigin();
        return local.Offset(o.X, o.Y);
    }

    // Anywhere, also outside the window, but mostly on or just around what
    // reacts: the buttons, the title strip, the link, the credits icon and
    // the parts of the scroll bar (wherever the thumb is now). The scroll bar
    // is there only while its page shows, so it and the button showing that
    // page come up more often; so does the link, a small target that only
    // a click reaches.
    ui::TPoint point() {
        if (chance(25)) return {between(-50, 850), between(-50, 680)};
        const ui::TRect targets[] = {
            form_->ConcursosButton->FormRect(),
            form_->ConcursosButton->FormRect(),
            form_->LocalizacionButton->FormRect(),
            form_->QueTraerButton->FormRect(),
            form_->ProgramaButton->FormRect(),
            form_->QuitButton->FormRect(),
            form_->kpTitleBar->FormRect(),
            form_->kpLinkImage->FormRect(),
            form_->kpLinkImage->FormRect(),
            form_->Image1->FormRect(),
            on_bar(bar_->UpArrowRect()),
            on_bar(bar_->DownArrowRect()),
            on_bar(bar_->DownArrowRect()),
            on_bar(bar_->TrackRect()),
            on_bar(bar_->ThumbRect()),
            on_bar(bar_->ThumbRect()),
            form_->ConcursosScrollBox->FormRect(),
        };
        const ui::TRect& r = targets[between(0, static_cast<int>(std::size(targets)) - 1)];
        // A couple of pixels beyond the edges too: that is where off-by-ones live.
        return {between(r.Left - 2, r.Right + 1), between(r.Top - 2, r.Bottom + 1)};
    }

    TMouseButton button() {
        const int roll = between(0, 99);
        return roll < 70 ? TMouseButton::mbLeft : roll < 85 ? TMouseButton::mbRight : TMouseButton::mbMiddle;
    }

    Step input(K kind, ui::TPoint at = {}) {
        Step s;
        s.input.kind = kind;
        s.input.x = at.X;
        s.input.y = at.Y;
        if (chance(10)) s.input.shift.Bits = static_cast<unsigned>(between(1, 7));  // shift, alt, ctrl
        return s;
    }

    int key() {
        static const int kOthers[] = {ui::keys::kReturn, ui::keys::kEscape, ui::keys::kUp, ui::keys::kDown, 'a', 0x10061};
        return chance(60) ? ui::keys::kSpace : kOthers[between(0, static_cast<int>(std::size(kOthers)) - 1)];
    }

    Step next() {
        if (!pending_.empty()) {
            const Step s = pending_.front();
            pending_.pop_front();
            return s;
        }
        // A held button is let go of soon, as people do; a press that stayed
        // would keep the mouse captured and every click after it would miss.
        if (!held_.empty() && chance(20)) {
            Step s = input(K::MouseUp, point());
            s.input.button = held_[between(0, static_cast<int>(held_.size()) - 1)];
            std::erase(held_, s.input.button);
            return s;
        }
        const int roll = between(0, 99);
        if (roll < 30) return input(K::MouseMove, point());
        if (roll < 50) {
            // Presses and releases of any button, paired or not.
            const bool down = roll < 40;
            Step s = input(down ? K::MouseDown : K::MouseUp, point());
            s.input.button = button();
            std::erase(held_, s.input.button);
            if (down) held_.push_back(s.input.button);
            return s;
        }
        if (roll < 58) {
            // A click: there, pressed and released with the left button.
            const ui::TPoint at = point();
            Step down = input(K::MouseDown, at), up = input(K::MouseUp, at);
            pending_.push_back(down);
            pending_.push_back(up);
            std::erase(held_, TMouseButton::mbLeft);
            return input(K::MouseMove, at);
        }
        if (roll < 64) {
            Step s = input(K::Wheel, point());
            s.input.wheel = (chance(50) ? 1 : -1) * between(1, 3);
            return s;
        }
        if (roll < 74) {
            Step s = input(chance(50) ? K::KeyDown : K::KeyUp);
            s.input.key = key();
            return s;
        }
        if (roll < 77) return input(K::PointerLeft);
        if (roll < 80) return input(chance(50) ? K::Activate : K::Deactivate);
        // Time: mostly a few repeat periods, sometimes long enough for a hint
        // to show or an arrow held down to run the page to its end.
        Step s;
        s.is_time = true;
        s.ms = chance(60) ? between(0, 40) : between(0, 600);
        return s;
    }

    void play(const Step& s) {
        if (s.is_time) {
            now_ += static_cast<std::uint64_t>(s.ms);
            platform_.now = now_;
            form_->AdvanceTime(now_);
        } else {
            form_->HandleInput(s.input);
            if (s.input.kind == K::Deactivate) deactivated_ = true;
            if (s.input.kind == K::MouseDown) deactivated_ = false;
            const unsigned bit = 1u << static_cast<unsigned>(s.input.button);
            if (s.input.kind == K::MouseDown) buttons_down_ |= bit;
            if (s.input.kind == K::MouseUp) buttons_down_ &= ~bit;
        }
    }

    // ---------------------------------------------------------------- invariants

    // The index in the image list of what the button shows, or -1.
    int image_of(ui::TFlatButton* button) {
        const ui::Pixels& glyph = button->Glyph()->GetPixels();
        auto same = [&](int i) {
            const ui::Pixels& img = images_[static_cast<std::size_t>(i)];
            return img.width == glyph.width && img.height == glyph.height && img.argb == glyph.argb;
        };
        // Most events leave the glyph as it was: try that image first.
        int& known = glyph_cache_[button];
        if (known >= 0 && known < static_cast<int>(images_.size()) && same(known)) return known;
        for (int i = 0; i < static_cast<int>(images_.size()); ++i) {
            if (same(i)) return known = i;
        }
        return known = -1;
    }

    std::string check() {
        if (!broken_in_handler_.empty()) return broken_in_handler_;

        std::string shown;
        int pages = 0;
        for (ui::TFlatScrollBox* page : {form_->QueTraerScrollBox, form_->ProgramaScrollBox,
                                         form_->LocalizacionScrollBox, form_->ConcursosScrollBox}) {
            if (!page->Visible()) continue;
            ++pages;
            shown += " " + page->Name();
        }
        if (pages > 1) return std::to_string(pages) + " pages visible:" + shown;

        std::string lit;
        int lit_count = 0;
        for (ui::TFlatButton* b : {form_->ConcursosButton, form_->LocalizacionButton, form_->QueTraerButton,
                                   form_->ProgramaButton}) {
            const int image = image_of(b);
            if (image < 0) return b->Name() + " shows a picture that is not one of the image list's";
            if (image % 2 == 1) {
                ++lit_count;
                lit += " " + b->Name() + " (image " + std::to_string(image) + ")";
            }
        }
        if (lit_count > 1) return std::to_string(lit_count) + " section buttons lit:" + lit;

        const int last = form_->LastScrollPosition();
        if (last < 0 || last > 100) return "last scroll position " + std::to_string(last) + " outside 0...100";
        const int offset = first_line_->Top() - first_line_top_;
        if (offset != -15 * last)
            return "content offset " + std::to_string(offset) + " but the last scroll position is " +
                   std::to_string(last) + " (expected " + std::to_string(-15 * last) + ")";
        if (last_line_->Top() - last_line_top_ != offset)
            return "the page's last line moved by " + std::to_string(last_line_->Top() - last_line_top_) +
                   ", its first by " + std::to_string(offset);
        if (bar_->Position() != last)
            return "the bar shows " + std::to_string(bar_->Position()) + ", the last scroll position is " +
                   std::to_string(last);
        if (ui::TPoint{bar_->Left(), bar_->Top()} != bar_home_)
            return "the scroll bar moved to (" + std::to_string(bar_->Left()) + ", " + std::to_string(bar_->Top()) + ")";

        if (buttons_down_ == 0 && (form_->TimerRunning() || bar_->Repeating()))
            return "a repeat timer runs with every mouse button up";

        if (std::string hot = check_hover(); !hot.empty()) return hot;
        if (deactivated_) {
            std::string held;
            if (form_->CapturedControl()) held += " the capture (" + form_->CapturedControl()->Name() + ")";
            for (ui::TFlatButton* b : flat_buttons_)
                if (b->Pressed()) held += " " + b->Name() + " pressed";
            if (bar_->Held()) held += " a scroll bar part pressed";
            if (form_->TimerRunning() || bar_->Repeating()) held += " a repeat timer";
            if (form_->kpTitleBar->Dragging()) held += " the title strip's drag";
            if (!held.empty()) return "after the deactivation, still held:" + held;
        }

        if (form_->HintShowing()) {
            const ui::TRect r = form_->HintRect();
            const ui::TRect window{0, 0, form_->ClientWidth(), form_->ClientHeight()};
            if (r.Intersect(window) != r)
                return "the hint '" + form_->HintText() + "' lies outside the window at (" + std::to_string(r.Left) +
                       ", " + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + ", " +
                       std::to_string(r.Bottom) + ")";
        }
        return {};
    }

    // Whether the control and every parent are visible and enabled.
    static bool showing(const ui::TControl* c) {
        for (; c; c = c->Parent())
            if (!c->Visible() || !c->Enabled()) return false;
        return true;
    }

    // Every control drawn hot has the pointer over it, and is shown.
    std::string check_hover() {
        const ui::TPoint p = form_->PointerPosition();
        auto name = [](const ui::TControl* c) { return c ? "'" + c->Name() + "'" : std::string("none"); };
        auto place = [&] {
            return " with the pointer at (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + "), hovered " +
                   name(form_->HoveredControl()) + ", captured " + name(form_->CapturedControl());
        };
        for (ui::TFlatButton* b : flat_buttons_) {
            if (!b->MouseInside()) continue;
            if (!showing(b)) return b->Name() + " keeps its hover look while it is not shown";
            if (!b->FormRect().Contains(p.X, p.Y)) return b->Name() + " is drawn hot" + place();
        }
        if (bar_->Hot()) {
            if (!showing(bar_)) return "the scroll bar keeps a hot part while it is not shown";
            if (!bar_->FormRect().Contains(p.X, p.Y)) return "the scroll bar is drawn hot" + place();
        }
        return {};
    }

    // What dirty-area painting produced must be what painting everything gives.
    std::string check_painting() {
        const ui::PixelBuffer incremental = form_->GetSurface().to_pixels().argb;
        form_->PaintAll();
        const ui::Surface& full = form_->GetSurface();
        if (full.to_pixels().argb == incremental) return {};
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x) {
                const std::uint32_t was = incremental[static_cast<std::size_t>(y) * full.width() + x];
                if (was == full.pixel(x, y)) continue;
                std::ostringstream out;
                out << "painting only the dirty areas left 0x" << std::hex << was << " at (" << std::dec << x << ", "
                    << y << "), a full repaint gives 0x" << std::hex << full.pixel(x, y);
                return out.str();
            }
        return "the surface changed size";
    }

    std::string report(const std::string& broken) const {
        std::ostringstream out;
        out << "seed " << seed_ << ", event " << index_ << ": " << broken << "\nlast events (the failing one last):\n";
        long i = index_ - static_cast<long>(trail_.size()) + 1;
        for (const Step& s : trail_) out << "  #" << i++ << " " << describe(s) << "\n";
        out << "replay: INFOFILE_FUZZ_SEED=" << seed_ << " INFOFILE_FUZZ_EVENTS=" << index_ + 1 << " input_fuzz_test";
        return out.str();
    }

    std::uint64_t seed_;
    std::mt19937_64 random_;
    ui::NullPlatform platform_;
    std::unique_ptr<TInfofileForm> form_;
    std::vector<ui::Pixels> images_;
    std::map<ui::TFlatButton*, int> glyph_cache_;
    ui::TLabel* first_line_ = nullptr;
    ui::TLabel* last_line_ = nullptr;
    int first_line_top_ = 0;
    int last_line_top_ = 0;
    ui::TFlatScrollbar* bar_ = nullptr;
    ui::TPoint bar_home_;
    std::vector<ui::TFlatButton*> flat_buttons_;  // every one in the window
    bool deactivated_ = false;  // deactivated, and nothing pressed since

    std::deque<Step> pending_;
    std::vector<TMouseButton> held_;  // pressed by the generated input and not yet released
    unsigned buttons_down_ = 0;       // what the window was told is down, one bit per button
    std::deque<Step> trail_;
    std::uint64_t now_ = 0;
    long index_ = 0;
    long closed_at_ = -1;
    std::string broken_in_handler_;
    std::map<std::string, long> calls_;
};

struct FuzzRun {
    std::uint64_t seed;
    long events;
};

// The default seeds, or the one seed and length asked for in the environment.
std::vector<FuzzRun> fuzz_runs() {
    const char* seed = std::getenv("INFOFILE_FUZZ_SEED");
    const char* events = std::getenv("INFOFILE_FUZZ_EVENTS");
    const long length = events && *events ? std::strtol(events, nullptr, 10) : kDefaultEvents;
    if (seed && *seed) return {{std::strtoull(seed, nullptr, 0), length}};
    std::vector<FuzzRun> runs;
    for (std::uint64_t s : kDefaultSeeds) runs.push_back({s, length});
    return runs;
}

TEST(InputFuzz, WindowInvariantsHoldAfterEveryEvent) {
    for (const FuzzRun& run : fuzz_runs()) {
        WindowFuzzer fuzzer(run.seed);
        const std::string failure = fuzzer.run(run.events);
        ASSERT_TRUE(failure.empty()) << failure;

        std::cout << "seed " << run.seed << ": " << run.events << " events, window closed at event "
                  << fuzzer.closed_at() << "; handler calls:";
        for (const auto& [name, calls] : fuzzer.calls()) std::cout << " " << name << " " << calls << ",";
        std::cout << "\n";
        // A run too short to reach every handler proves little; so does a
        // generator that drifted away from what it should hit.
        if (run.events < kDefaultEvents) continue;
        for (const char* handler : kMustRun) {
            const auto it = fuzzer.calls().find(handler);
            EXPECT_TRUE(it != fuzzer.calls().end() && it->second > 0)
                << "seed " << run.seed << ": " << handler << " never ran";
        }
    }
}

}  // namespace
