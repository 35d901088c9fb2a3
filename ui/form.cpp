#include "ui/form.h"

#include <algorithm>

namespace ui {
namespace {

unsigned button_bit(TMouseButton b) {
    switch (b) {
        case TMouseButton::mbLeft: return TShiftState::Left;
        case TMouseButton::mbRight: return TShiftState::Right;
        case TMouseButton::mbMiddle: return TShiftState::Middle;
    }
    return 0;
}

bool is_within(const TControl* c, const TControl* ancestor) {
    for (; c; c = c->Parent())
        if (c == ancestor) return true;
    return false;
}

// Graphic controls lie on their parent's surface, below every windowed child.
template <typename Fn>
void for_each_in_paint_order(const TControl* parent, Fn fn) {
    for (const auto& c : parent->Controls())
        if (!c->Windowed()) fn(c.get());
    for (const auto& c : parent->Controls())
        if (c->Windowed()) fn(c.get());
}

}  // namespace

TForm::TForm() {
    SetColor(clBtnFace);
}

TForm::~TForm() {
    // Timers may refer to controls; the controls go while the dispatcher can still forget them.
    timers_.clear();
    hovered_ = captured_ = focused_ = hint_candidate_ = nullptr;
}

void TForm::SetClientSize(int width, int height) {
    SetBounds(Left(), Top(), width, height);
    surface_ = Surface(width, height, to_argb(Color()));
    InvalidateRect(TRect{0, 0, width, height});
}

void TForm::Close() { closed_ = true; }

TPoint TForm::WindowPosition() const {
    return platform_ ? platform_->window_position() : TPoint{Left(), Top()};
}

void TForm::MoveWindow(int left, int top) {
    if (platform_) platform_->move_window(left, top);
}

// ---------------------------------------------------------------- dispatch

TControl* TForm::control_at(TControl* control, int x, int y) {
    const auto& kids = control->Controls();
    for (int pass = 0; pass < 2; ++pass) {
        const bool windowed = pass == 0;
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            TControl* c = it->get();
            if (c->Windowed() != windowed || !c->Visible() || !c->Enabled()) continue;
            const int lx = x - c->Left(), ly = y - c->Top();
            if (!c->HitTest(lx, ly)) continue;
            return control_at(c, lx, ly);
        }
    }
    return control;
}

TControl* TForm::ControlAt(int x, int y) {
    if (!HitTest(x, y)) return nullptr;
    return control_at(this, x, y);
}

void TForm::set_hovered(TControl* control) {
    if (control == hovered_) return;
    TControl* old = hovered_;
    hovered_ = control;
    hide_hint();
    hint_candidate_ = nullptr;
    if (old) old->mouse_leave_event();
    if (hovered_ != control) return;  // a leave handler moved things around
    if (control) {
        control->mouse_enter_event();
        if (control->ShowHint() && !control->Hint().empty()) {
            hint_candidate_ = control;
            hint_due_ = now_ms_ + kHintPauseMs;
        }
    }
}

void TForm::HandleInput(const InputEvent& e) {
    using K = InputEvent::Kind;
    auto local = [](TControl* c, int x, int y) {
        const TPoint o = c->FormOrigin();
        return TPoint{x - o.X, y - o.Y};
    };
    TShiftState shift = e.shift;
    shift.Bits |= buttons_down_;
    switch (e.kind) {
        case K::MouseMove: {
            pointer_ = {e.x, e.y};
            set_hovered(ControlAt(e.x, e.y));
            TControl* target = captured_ ? captured_ : hovered_;
            if (target) {
                const TPoint p = local(target, e.x, e.y);
                target->mouse_move_event(shift, p.X, p.Y);
            }
            break;
        }
        case K::MouseDown: {
            pointer_ = {e.x, e.y};
            set_hovered(ControlAt(e.x, e.y));
            hide_hint();
            hint_candidate_ = nullptr;
            TControl* target = captured_ ? captured_ : hovered_;
            if (!target) break;
            if (!captured_) captured_ = target;
            buttons_down_ |= button_bit(e.button);
            shift.Bits |= button_bit(e.button);
            if (e.button == TMouseButton::mbLeft && target->CanFocus()) SetFocusedControl(target);
            const TPoint p = local(target, e.x, e.y);
            target->mouse_down_event(e.button, shift, p.X, p.Y);
            break;
        }
        case K::MouseUp: {
            pointer_ = {e.x, e.y};
            TControl* target = captured_ ? captured_ : ControlAt(e.x, e.y);
            buttons_down_ &= ~button_bit(e.button);
            shift.Bits &= ~button_bit(e.button);
            if (buttons_down_ == 0) captured_ = nullptr;
            if (target) {
                const TPoint p = local(target, e.x, e.y);
                target->mouse_up_event(e.button, shift, p.X, p.Y);
            }
            // The pointer may have moved with no move reported (the
            // system merges them): the release says where it is now, also
            // while another button still holds the capture.
            set_hovered(ControlAt(e.x, e.y));
            break;
        }
        case K::Wheel: {
            for (TControl* c = ControlAt(e.x, e.y); c; c = c->Parent()) {
                const TPoint p = local(c, e.x, e.y);
                if (c->mouse_wheel_event(e.wheel, p.X, p.Y)) break;
            }
            break;
        }
        case K::PointerLeft:
            pointer_ = {-1, -1};
            set_hovered(nullptr);
            break;
        case K::KeyDown: {
            int key = e.key;
            if (OnKeyDown) OnKeyDown(this, key, shift);
            if (key != 0 && focused_) focused_->key_down_event(key, shift);
            break;
        }
        case K::KeyUp:
            if (focused_) focused_->key_up_event(e.key, shift);
            break;
        case K::Activate:
        case K::Deactivate: {
            const bool active = e.kind == K::Activate;
            active_ = active;
            // A press does not outlive the window's activation: whatever
            // the buttons do elsewhere, this window hears no more of them,
            // so a held arrow would step on for good.
            if (!active) drop_capture();
            // A listener may destroy controls, and with them later listeners.
            std::vector<TControl*> owners;
            for (const Listener& l : activation_listeners_) owners.push_back(l.owner);
            for (TControl* owner : owners) {
                auto it = std::find_if(activation_listeners_.begin(), activation_listeners_.end(),
                                       [owner](const Listener& l) { return l.owner == owner; });
                if (it != activation_listeners_.end()) {
                    auto fn = it->fn;
                    fn(active);
                }
            }
            if (active && OnActivate) OnActivate(this);
            if (!active && OnDeactivate) OnDeactivate(this);
            break;
        }
        case K::CloseRequest:
            Close();
            break;
        case K::Quit:  // the loop's business, not the window's
            break;
        case K::RepaintAll:
            InvalidateRect(ClientRect());
            break;
    }
}

void TForm::SetFocusedControl(TControl* control) {
    if (control == focused_) return;
    TControl* old = focused_;
    focused_ = control;
    if (old) old->focus_changed_event(false);
    if (control) control->focus_changed_event(true);
}

TCursor TForm::CurrentCursor() const {
    const TControl* c = captured_ ? captured_ : hovered_;
    if (!c || c->Cursor() == TCursor::crDefault) return TCursor::crArrow;
    return c->Cursor();
}

void TForm::drop_capture() {
    TControl* lost = captured_;
    captured_ = nullptr;
    buttons_down_ = 0;
    if (lost) lost->capture_lost_event();
}

// Only the destructor calls this, when the control is no longer whole:
// nothing may be called on it, only pointers to it dropped.
void TForm::forget(TControl* control) {
    if (hovered_ == control) hovered_ = nullptr;
    if (captured_ == control) captured_ = nullptr, buttons_down_ = 0;
    if (focused_ == control) focused_ = nullptr;
    if (hint_candidate_ == control) hint_candidate_ = nullptr;
    std::erase_if(activation_listeners_, [control](const Listener& l) { return l.owner == control; });
}

void TForm::control_withdrawn(TControl* control) {
    // A hidden or disabled control can neither be under the pointer nor keep input.
    // The hovered control hears its leave like any other loss of the
    // pointer, or it keeps its hover look and shows it when it is shown or
    // enabled again, wherever the pointer is by then.
    if (is_within(hovered_, control)) set_hovered(nullptr);
    if (is_within(captured_, control)) drop_capture();
    if (is_within(focused_, control)) SetFocusedControl(nullptr);
}

// ---------------------------------------------------------------- time

int TForm::SetTimer(int interval_ms, std::function<void()> fn) {
    const int id = next_timer_id_++;
    timers_.push_back(Timer{id, std::max(1, interval_ms), now_ms_ + std::max(1, interval_ms), std::move(fn)});
    return id;
}

void TForm::KillTimer(int id) {
    std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void TForm::AdvanceTime(std::uint64_t now_ms) {
    if (now_ms < now_ms_) now_ms = now_ms_;
    for (;;) {
        auto due = std::min_element(timers_.begin(), timers_.end(),
                                    [](const Timer& a, const Timer& b) { return a.due < b.due; });
        if (due == timers_.end() || due->due > now_ms) break;
        // Time as the timer sees it: handlers that start new timers count from here.
        now_ms_ = due->due;
        due->due += due->interval;
        auto fn = due->fn;  // the handler may kill its own timer
        fn();
    }
    now_ms_ = now_ms;
    if (hint_ && now_ms_ >= hint_hide_due_) {
        hide_hint();
        hint_candidate_ = nullptr;
    } else if (!hint_ && hint_candidate_ && now_ms_ >= hint_due_) {
        show_hint(hint_candidate_);
    }
}

int TForm::NextDeadline() const {
    std::uint64_t next = UINT64_MAX;
    for (const Timer& t : timers_) next = std::min(next, t.due);
    if (hint_) next = std::min(next, hint_hide_due_);
    else if (hint_candidate_) next = std::min(next, hint_due_);
    if (next == UINT64_MAX) return -1;
    return next <= now_ms_ ? 0 : static_cast<int>(next - now_ms_);
}

// ---------------------------------------------------------------- hints

void TForm::show_hint(TControl* control) {
    TFont font;  // hints use the classic UI font whatever the control's font is
    FontEngine& fe = FontEngine::instance();
    const int w = fe.text_width(font, control->Hint()) + 8;
    const int h = fe.metrics(font).height + 4;
    // Below the pointer's tip, like desktop hints, but always inside the window.
    int x = pointer_.X;
    int y = pointer_.Y + 20;
    if (y + h > Height()) y = pointer_.Y - h - 2;
    x = std::clamp(x, 0, std::max(0, Width() - w));
    y = std::clamp(y, 0, std::max(0, Height() - h));
    hint_ = Hint{control->Hint(), TRect::Bounds(x, y, w, h)};
    hint_hide_due_ = now_ms_ + kHintHidePauseMs;
    InvalidateRect(hint_->rect);
}

void TForm::hide_hint() {
    if (!hint_) return;
    InvalidateRect(hint_->rect);
    hint_.reset();
}

// ---------------------------------------------------------------- painting

void TForm::InvalidateRect(const TRect& r) {
    const TRect a = r.Intersect(TRect{0, 0, Width(), Height()});
    if (a.IsEmpty()) return;
    for (TRect& d : dirty_) {
        if (d.Intersect(a) == a) return;  // already covered
    }
    dirty_.push_back(a);
    // Many small areas cost more to walk than one larger one.
    if (dirty_.size() > 16) {
        TRect all;
        for (const TRect& d : dirty_) all = all.Union(d);
        dirty_.assign(1, all);
    }
}

// The canvas clip starts as the area being repainted and only narrows, so a
// control outside that area ends up with an empty clip and is skipped.
void TForm::paint_control(TControl* control, Canvas& parent_canvas) {
    if (!control->Visible()) return;
    Canvas canvas = parent_canvas.sub({control->Left(), control->Top()}, control->ClientRect());
    if (canvas.clip().IsEmpty()) return;
    control->Paint(canvas);
    for_each_in_paint_order(control, [&](TControl* c) { paint_control(c, canvas); });
}

std::vector<TRect> TForm::Update() {
    std::vector<TRect> areas = paint_dirty();
    if (platform_ && !areas.empty() && !platform_->present(surface_, areas)) present_again();
    return areas;
}

std::vector<TRect> TForm::paint_dirty() {
    std::vector<TRect> areas;
    areas.swap(dirty_);
    for (const TRect& area : areas) {
        Canvas canvas(surface_, {0, 0}, area);
        canvas.fill_rect(ClientRect(), to_argb(Color()));
        Paint(canvas);
        for_each_in_paint_order(this, [&](TControl* c) { paint_control(c, canvas); });
        if (hint_ && !hint_->rect.Intersect(area).IsEmpty()) {
            const TRect& r = hint_->rect;
            canvas.fill_rect(r, to_argb(clInfoBk));
            canvas.frame(r, 0xFF000000);
            TFont font;
            FontEngine::instance().draw_text(canvas, r.Left + 4, r.Top + 2, font, hint_->text, to_argb(clInfoText));
        }
    }
    return areas;
}

void TForm::PaintAll() {
    InvalidateRect(ClientRect());
    Update();
}

void TForm::PresentAll() {
    paint_dirty();
    if (platform_ && Width() > 0 && Height() > 0 && !platform_->present(surface_, {ClientRect()})) present_again();
}

// The surface's pixels went with the window memory they were in: all of it
// again, into wherever the surface is now. Once: memory replaced twice in a
// row would be the window system's fault to show, not a reason to spin.
void TForm::present_again() {
    InvalidateRect(ClientRect());
    platform_->present(surface_, paint_dirty());
}

TComponent* TForm::FindComponent(const std::string& name) const {
    for (const auto& c : components_)
        if (c->Name() == name) return c.get();
    return FindChild(name);
}

}  // namespace ui
