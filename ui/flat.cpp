/*
 * Draws and runs the flat-styled button, panel, scroll bar, scroll box and title strip. Input
 * hooks change a few state fields and mark the control for repainting; Paint() later picks colours
 * and offsets from those fields. In the scroll bar, mouse, keys, wheel and repeat timer all meet
 * in user_set(), which clamps the position and calls OnScroll; the scroll box listens there and
 * shifts its children by the difference. The title strip moves the window through the host and
 * follows its activation.
 */
#include "ui/flat.h"

#include <algorithm>
#include <cmath>

namespace ui {

// ================================================================ the flat face

void paint_flat_face(Canvas& canvas, const TRect& r, const FlatColors& colors, FlatLook look) {
    switch (look) {
        case FlatLook::Down:
            canvas.fill_rect(r, to_argb(colors.down));
            canvas.frame3d(r, to_argb(colors.shadow), to_argb(colors.highlight));
            break;
        case FlatLook::Hot:
            canvas.fill_rect(r, to_argb(colors.focused));
            canvas.frame3d(r, to_argb(colors.highlight), to_argb(colors.shadow));
            break;
        case FlatLook::Normal:
            canvas.fill_rect(r, to_argb(colors.face));
            canvas.frame(r, to_argb(colors.border));
            break;
    }
}

// ================================================================ TFlatButton

TFlatButton::TFlatButton() {
    SetColor(clBtnFace);
    glyph_.OnChange = [this] { Invalidate(); };
}

void TFlatButton::Paint(Canvas& canvas) {
    // Pressed with the pointer gone: at rest until the pointer comes back.
    const FlatLook look = Down() ? FlatLook::Down : mouse_in_ && !pressed_ ? FlatLook::Hot : FlatLook::Normal;
    FlatColors colors = colors_;
    colors.face = Color();
    paint_flat_face(canvas, ClientRect(), colors, look);
    if (glyph_.Empty()) return;
    const Pixels& g = glyph_.GetPixels();
    const int shift = Down() ? 1 : 0;
    // The glyph's bottom-left colour is its transparent colour.
    const std::uint32_t key = g.at(0, g.height - 1);
    // Centred, then one pixel right and down while pressed: a 16 x 16 glyph on a 75 x 25 button
    // goes to (29,4), pressed to (30,5).
    canvas.draw_pixels((Width() - g.width) / 2 + shift, (Height() - g.height) / 2 + shift, g, BlitMode::ColorKey,
                       key);
}

// Whether the pointer is over the button is what enter and leave say: the
// form sends them on every move, press and release, also while a press
// holds the mouse, and only for the control on top (a panel may lie over
// part of the button), so they are never wrong where the button's own
// rectangle would be.
void TFlatButton::mouse_down_event(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == TMouseButton::mbLeft) assign(pressed_, true);
    TControl::mouse_down_event(button, shift, x, y);
}

void TFlatButton::mouse_up_event(TMouseButton button, TShiftState shift, int x, int y) {
    // Released before the base class runs, as that may call Click(): the handler then finds the
    // button up.
    if (button == TMouseButton::mbLeft) assign(pressed_, false);
    TControl::mouse_up_event(button, shift, x, y);
}

void TFlatButton::mouse_enter_event() {
    assign(mouse_in_, true);
    TControl::mouse_enter_event();
}

void TFlatButton::mouse_leave_event() {
    assign(mouse_in_, false);
    TControl::mouse_leave_event();
}

void TFlatButton::key_up_event(int key, TShiftState) {
    // Acts on the key's release and goes straight to Click(), so left_pressed_ and the pointer's
    // place play no part.
    if (key == keys::kSpace) Click();
}

// Whatever took the mouse away also took the pointer: the button is at rest.
void TFlatButton::capture_lost_event() {
    assign(pressed_, false);
    assign(mouse_in_, false);
    TControl::capture_lost_event();
}

// ================================================================ TFlatPanel

TFlatPanel::TFlatPanel() { SetColor(clBtnFace); }

void TFlatPanel::Paint(Canvas& canvas) {
    if (!transparent_) canvas.fill_rect(ClientRect(), to_argb(Color()));
    canvas.frame(ClientRect(), to_argb(color_border_));
}

// ================================================================ TFlatScrollbar

TFlatScrollbar::TFlatScrollbar() {
    SetBounds(0, 0, kArrowSize, 100);
    SetAlign(TAlign::alRight);
}

// The timer's callback holds `this`, so it must not outlive the bar.
TFlatScrollbar::~TFlatScrollbar() { stop_repeat(); }

void TFlatScrollbar::SetPosition(int position) {
    assign(position_, std::clamp(position, min_, max_));
}

int TFlatScrollbar::thumb_top_for(int position) const {
    const int travel = TrackRect().Height() - kThumbSize;
    if (max_ <= min_ || travel <= 0) return 0;
    // With 200 pixels of travel and a range of 0 to 50, position 10 puts the thumb at 40. The
    // check above keeps an empty range from dividing by zero.
    return static_cast<int>(std::lround(static_cast<double>(position - min_) * travel / (max_ - min_)));
}

TRect TFlatScrollbar::ThumbRect() const {
    // -1 means no drag. During one the thumb sits at the pointer's pixel, not at the rounded
    // position, so with few positions it still moves smoothly.
    const int top = drag_thumb_top_ >= 0 ? drag_thumb_top_ : thumb_top_for(position_);
    return TRect::Bounds(0, TrackRect().Top + top, Width(), kThumbSize);
}

TFlatScrollbar::Part TFlatScrollbar::part_at(int x, int y) const {
    if (x < 0 || x >= Width() || y < 0 || y >= Height()) return Part::None;
    if (UpArrowRect().Contains(x, y)) return Part::Up;
    if (DownArrowRect().Contains(x, y)) return Part::Down;
    if (ThumbRect().Contains(x, y)) return Part::Thumb;
    return Part::Track;
}

void TFlatScrollbar::user_set(int position) {
    SetPosition(position);
    // Reports the clamped position even when it has not changed, so listeners must cope with
    // repeats, as FollowBar() does.
    if (OnScroll) OnScroll(this, position_);
}

void TFlatScrollbar::stop_repeat() {
    if (repeat_timer_ == 0) return;
    if (TControlHost* host = Host()) host->KillTimer(repeat_timer_);
    repeat_timer_ = 0;
}

void TFlatScrollbar::mouse_down_event(TMouseButton button, TShiftState shift, int x, int y) {
    TControl::mouse_down_event(button, shift, x, y);
    if (pressed_ != Part::None) return;
    const Part part = part_at(x, y);
    // A press says where the pointer is, whether or not a move said so
    // first: the part hot from the last move may lie elsewhere.
    assign(hot_, part == Part::Track ? Part::None : part);
    if (button != TMouseButton::mbLeft) return;
    pressed_ = part;
    Invalidate();
    switch (part) {
        case Part::Up:
        case Part::Down: {
            // The timer adds this step to the position of the moment, so steps add up; at the end
            // of the range user_set() holds them while the timer runs on until release.
            const int step = part == Part::Up ? -small_change_ : small_change_;
            // The first step comes one period after the press, then one per period.
            if (TControlHost* host = Host()) repeat_timer_ = host->SetTimer(kRepeatMs, [this, step] { user_set(position_ + step); });
            break;
        }
        case Part::Track: {
            const int track_y = y - TrackRect().Top;
            // One page towards the pointer, not a jump to it: in a range of 0 to 100 on a 200
            // pixel track, a press at 100 gives target 50, so position 20 grows by large_change_.
            // A position equal to the target pages back.
            const double target = std::nearbyint(min_ + static_cast<double>(track_y) * (max_ - min_) / TrackRect().Height());
            user_set(position_ < target ? position_ + large_change_ : position_ - large_change_);
            break;
        }
        case Part::Thumb:
            // Where in the thumb it was grabbed; moves subtract this, so the thumb does not jump
            // to put its top under the pointer.
            drag_offset_ = y - ThumbRect().Top;
            drag_thumb_top_ = ThumbRect().Top - TrackRect().Top;
            break;
        case Part::None: break;
    }
}

void TFlatScrollbar::mouse_move_event(TShiftState shift, int x, int y) {
    TControl::mouse_move_event(shift, x, y);
    if (pressed_ == Part::Thumb) {
        const int travel = TrackRect().Height() - kThumbSize;
        const int top = std::clamp(y - drag_offset_ - TrackRect().Top, 0, travel);
        if (top != drag_thumb_top_) {
            // Marked here because the thumb can move a pixel without the position changing, and
            // then SetPosition() repaints nothing.
            Invalidate();
            drag_thumb_top_ = top;
        }
        // The inverse of thumb_top_for(): top 41 of 200 in a range of 0 to 50 gives 10.25, so
        // position 10.
        const double pos = travel > 0 ? min_ + static_cast<double>(top) / travel * (max_ - min_) : min_;
        user_set(static_cast<int>(std::nearbyint(pos)));
        return;
    }
    if (pressed_ != Part::None) return;
    const Part part = part_at(x, y);
    assign(hot_, part == Part::Track ? Part::None : part);
    // The thumb reports the position whenever the pointer moves over it.
    if (part == Part::Thumb) user_set(position_);
}

void TFlatScrollbar::mouse_up_event(TMouseButton button, TShiftState shift, int x, int y) {
    TControl::mouse_up_event(button, shift, x, y);
    if (button != TMouseButton::mbLeft || pressed_ == Part::None) return;
    stop_repeat();
    pressed_ = Part::None;
    // Gives the thumb back to position_: one dropped at 41 in the example above settles at 40.
    drag_thumb_top_ = -1;
    const Part part = part_at(x, y);
    hot_ = part == Part::Track ? Part::None : part;
    Invalidate();
}

void TFlatScrollbar::mouse_leave_event() {
    TControl::mouse_leave_event();
    // During a hold hot_ stays as it is; the release works it out anew.
    if (pressed_ == Part::None) assign(hot_, Part::None);
}

void TFlatScrollbar::capture_lost_event() {
    TControl::capture_lost_event();
    stop_repeat();
    if (pressed_ == Part::None && hot_ == Part::None) return;
    pressed_ = Part::None;
    hot_ = Part::None;
    drag_thumb_top_ = -1;
    Invalidate();
}

bool TFlatScrollbar::ScrollKey(int key) {
    // The result says whether the key belongs to the bar, so a key ignored during a hold still
    // counts as used.
    const bool scrolling_key = key == keys::kUp || key == keys::kDown || key == keys::kPageUp ||
                               key == keys::kPageDown || key == keys::kHome || key == keys::kEnd;
    // While the mouse holds a part of the bar the thumb follows the mouse
    // alone; a key then would leave the thumb away from the position.
    if (!scrolling_key || pressed_ != Part::None) return scrolling_key;
    switch (key) {
        case keys::kUp: user_set(position_ - small_change_); return true;
        case keys::kDown: user_set(position_ + small_change_); return true;
        case keys::kPageUp: user_set(position_ - large_change_); return true;
        case keys::kPageDown: user_set(position_ + large_change_); return true;
        case keys::kHome: user_set(min_); return true;
        case keys::kEnd: user_set(max_); return true;
        default: return false;
    }
}

bool TFlatScrollbar::mouse_wheel_event(int notches, int, int) {
    if (!Visible() || notches == 0) return false;
    // A positive notch moves towards min_. At the end of the range the wheel still counts as used,
    // so the parent does not scroll instead.
    user_set(position_ - notches * kWheelStep * small_change_);
    return true;
}

namespace {

// The 10 x 9 block arrow: a triangle on a stem, drawn pointing up or down.
void draw_block_arrow(Canvas& canvas, const TRect& button, bool up, int shift) {
    constexpr int kW = 10, kH = 9;
    const int x0 = button.Left + (button.Width() - kW) / 2 + shift;
    const int y0 = button.Top + (button.Height() - kH) / 2 + shift;
    for (int row = 0; row < kH; ++row) {
        const int r = up ? row : kH - 1 - row;
        int from, to;
        // The head widens from 2 pixels at r = 0 to 10 at r = 4, then the stem is 4 wide. Pointing
        // down reads the same rows backwards.
        if (r < 5) {
            from = 4 - r;
            to = 5 + r;
        } else {
            from = 3;
            to = 6;
        }
        canvas.fill_rect(TRect{x0 + from, y0 + row, x0 + to + 1, y0 + row + 1}, 0xFF000000);
    }
}

}  // namespace

FlatLook TFlatScrollbar::look_of(Part part) const {
    // Ask about real parts: None would come out as Down whenever nothing is pressed.
    if (pressed_ == part) return FlatLook::Down;
    if (hot_ == part) return FlatLook::Hot;
    return FlatLook::Normal;
}

void TFlatScrollbar::Paint(Canvas& canvas) {
    canvas.fill_rect(TrackRect(), to_argb(track_color_));
    paint_flat_face(canvas, UpArrowRect(), arrow_colors_, look_of(Part::Up));
    paint_flat_face(canvas, DownArrowRect(), arrow_colors_, look_of(Part::Down));
    draw_block_arrow(canvas, UpArrowRect(), true, pressed_ == Part::Up ? 1 : 0);
    draw_block_arrow(canvas, DownArrowRect(), false, pressed_ == Part::Down ? 1 : 0);
    paint_flat_face(canvas, ThumbRect(), thumb_colors_, look_of(Part::Thumb));
}

// ================================================================ TFlatScrollBox

TFlatScrollBox::TFlatScrollBox() {
    SetColor(clWhite);
    auto bar = std::make_unique<TFlatScrollbar>();
    scroll_bar_ = bar.get();
    // Step 1 makes one position one pixel. The bar is alRight, so ShiftChildren() leaves it in
    // place while the rest scrolls.
    scroll_bar_->OnScroll = [this](TObject*, int pos) { FollowBar(pos, 1); };
    InsertControl(std::move(bar));
}

void TFlatScrollBox::ScrollBy(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    ShiftChildren(dx, dy);
    Realign();
    Invalidate();
}

bool TFlatScrollBox::FollowBar(int position, int step) {
    if (position == last_position_) return false;
    // Contents move against the bar: from 10 to 25 with step 1 gives -15, so they go up 15 pixels.
    const int dy = (last_position_ - position) * step;
    last_position_ = position;
    ScrollBy(0, dy);
    return true;
}

void TFlatScrollBox::Paint(Canvas& canvas) {
    if (!transparent_) canvas.fill_rect(ClientRect(), to_argb(Color()));
}

bool TFlatScrollBox::mouse_wheel_event(int notches, int x, int y) {
    // A hidden bar gives false, leaving the wheel to the parent. The box's x and y can be passed
    // as they are, since the bar ignores them.
    return scroll_bar_->Visible() && scroll_bar_->mouse_wheel_event(notches, x, y);
}

// ================================================================ TFlatTitlebar

TFlatTitlebar::TFlatTitlebar() = default;

void TFlatTitlebar::Loaded() {
    // Guards against a second registration; without a host the flag stays false, so a later call
    // can still register.
    if (listening_) return;
    if (TControlHost* host = Host()) {
        host->AddActivationListener(this, [this](bool active) { activation_changed(active); });
        listening_ = true;
    }
}

void TFlatTitlebar::activation_changed(bool active) {
    // Handlers run for real changes only, after active_ holds the new state.
    if (!assign(active_, active)) return;
    if (active && OnActivate) OnActivate(this);
    if (!active && OnDeactivate) OnDeactivate(this);
}

void TFlatTitlebar::Paint(Canvas& canvas) {
    canvas.fill_rect(ClientRect(), to_argb(titlebar_color_));
    if (caption_.empty()) return;
    FontEngine& fe = FontEngine::instance();
    const int tw = fe.text_width(Font(), caption_);
    const int th = fe.metrics(Font()).height;
    // Halving each width separately matters for odd sizes: 100 wide with text 51 starts at 25,
    // where halving the difference would give 24.
    const int x = Width() / 2 - tw / 2;
    const int y = Height() / 2 - th / 2;
    fe.draw_text(canvas, x, y, Font(), caption_, to_argb(active_ ? active_text_color_ : inactive_text_color_));
}

void TFlatTitlebar::mouse_down_event(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == TMouseButton::mbLeft) {
        dragging_ = true;
        drag_start_ = {x, y};
    }
    TControl::mouse_down_event(button, shift, x, y);
}

void TFlatTitlebar::mouse_up_event(TMouseButton button, TShiftState shift, int x, int y) {
    dragging_ = false;
    TControl::mouse_up_event(button, shift, x, y);
}

void TFlatTitlebar::capture_lost_event() {
    dragging_ = false;
    TControl::capture_lost_event();
}

void TFlatTitlebar::mouse_move_event(TShiftState shift, int x, int y) {
    if (dragging_) {
        if (TControlHost* host = Host()) {
            // drag_start_ stays fixed because x and y are relative to the strip, which moves with
            // the window: grabbed at (30,10), pointer now at (35,12), a window at (200,100) goes
            // to (205,102).
            const TPoint w = host->WindowPosition();
            // Keeps the grabbed point under the pointer.
            host->MoveWindow(x + w.X - drag_start_.X, y + w.Y - drag_start_.Y);
        }
    }
    TControl::mouse_move_event(shift, x, y);
}

}  // namespace ui

