/*
 * Keeps the tree of owned controls and what they share: rectangles relative to the parent,
 * visibility, inherited colour and font, and the route from input hooks to the On* callbacks.
 * Setters leave early when nothing changes; changes that show end in Invalidate(), which turns the
 * local rectangle into a clipped form rectangle for the host. The host is found by climbing the
 * parent chain, so a control outside a window still works but reports to nobody.
 */
#include "ui/control.h"

#include <algorithm>


namespace ui {

TControl::TControl() = default;

TControl::~TControl() {
    // Children first, so the form forgets them while their parent still exists.
    // While the form itself is being destroyed, Host() no longer finds it (its
    // own part is gone), so nothing is told to a half-destroyed dispatcher.
    children_.clear();
    if (TControlHost* host = Host()) host->forget(this);
}

TControlHost* TControl::Host() { return parent_ ? parent_->Host() : nullptr; }

TControl* TControl::InsertControl(std::unique_ptr<TControl> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    TControl* c = children_.back().get();
    if (c->parent_font_) c->font_changed();
    Realign();
    c->Invalidate();
    return c;
}

void TControl::DestroyControl(TControl* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    child->Invalidate();
    // Told while still whole, so it can stop what a press started.
    if (TControlHost* host = Host()) host->control_withdrawn(child);
    // Taken out of the list before it is destroyed, so code reached from its destructor no longer
    // finds it among children_.
    std::unique_ptr<TControl> doomed = std::move(*it);
    children_.erase(it);
    doomed.reset();  // its destructor still finds the form through its parent
}

// Depth first, without testing this control itself: a match deep in the first child wins over the
// second child.
TControl* TControl::FindChild(const std::string& name) const {
    for (const auto& c : children_) {
        if (c->Name() == name) return c.get();
        if (TControl* found = c->FindChild(name)) return found;
    }
    return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    Invalidate();
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (resized) Realign();
    // The parent has the last word on an aligned control: an alRight one 16 wide, set to left 0 in
    // a parent 200 wide, goes back to 184.
    if (parent_ && align_ != TAlign::alNone) parent_->Realign();
    Invalidate();
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    if (parent_) parent_->Realign();
}

// Writes the fields directly, since SetBounds would call the parent's Realign again. Aligned
// children do not share out the space: in a 200 x 100 parent an alClient child gets all of it,
// even under an alRight bar.
void TControl::Realign() {
    for (auto& c : children_) {
        switch (c->align_) {
            case TAlign::alNone: break;
            case TAlign::alClient:
                if (c->left_ != 0 || c->top_ != 0 || c->width_ != width_ || c->height_ != height_) {
                    c->Invalidate();
                    c->left_ = 0, c->top_ = 0, c->width_ = width_, c->height_ = height_;
                    c->Realign();
                    c->Invalidate();
                }
                break;
            case TAlign::alRight:
                if (c->left_ != width_ - c->width_ || c->top_ != 0 || c->height_ != height_) {
                    c->Invalidate();
                    c->left_ = width_ - c->width_, c->top_ = 0, c->height_ = height_;
                    c->Realign();
                    c->Invalidate();
                }
                break;
        }
    }
}

void TControl::ShiftChildren(int dx, int dy) {
    for (auto& c : children_) {
        if (c->align_ != TAlign::alNone) continue;
        c->left_ += dx;
        c->top_ += dy;
    }
}

// The topmost control's place is not added to a descendant's, as it is the origin: a child at
// (5,6) in a panel at (10,20) gives (15,26).
TPoint TControl::FormOrigin() const {
    TPoint p{left_, top_};
    for (const TControl* c = parent_; c && c->parent_; c = c->parent_) {
        p.X += c->left_;
        p.Y += c->top_;
    }
    return p;
}

TRect TControl::FormRect() const {
    const TPoint o = FormOrigin();
    return TRect::Bounds(o.X, o.Y, width_, height_);
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    // Invalidate() does nothing for a hidden control, so it must run before the flag is cleared or
    // after it is set.
    if (visible_) Invalidate();
    visible_ = visible;
    if (visible_) Invalidate();
    if (TControlHost* host = Host(); host && !visible) host->control_withdrawn(this);
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Invalidate();
    if (TControlHost* host = Host(); host && !enabled) host->control_withdrawn(this);
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

TColor TControl::Color() const {
    if (parent_color_ && parent_) return parent_->Color();
    return color_;
}

void TControl::SetColor(TColor c) {
    // Setting the stored colour again still counts while the parent's is in use, because it ends
    // the inheritance.
    if (c == color_ && !parent_color_) return;
    color_ = c;
    parent_color_ = false;
    Invalidate();
}

void TControl::SetParentColor(bool v) { assign(parent_color_, v); }

// The reference points into the control that owns the font, so it must not outlive that control.
const TFont& TControl::Font() const {
    if (parent_font_ && parent_) return parent_->Font();
    return font_;
}

void TControl::SetFont(const TFont& f) {
    if (!parent_font_ && f == font_) return;
    font_ = f;
    parent_font_ = false;
    notify_font_changed();
}

// A child with its own font stops the walk: whatever inherits below it takes the font from there.
void TControl::notify_font_changed() {
    font_changed();
    Invalidate();
    for (auto& c : children_)
        if (c->parent_font_) c->notify_font_changed();
}

void TControl::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    caption_changed();
    Invalidate();
}

bool TControl::Focused() const {
    const TControlHost* host = const_cast<TControl*>(this)->Host();
    return host && host->FocusedControl() == this;
}

void TControl::Invalidate() {
    if (!Showing()) return;
    if (TControlHost* host = Host()) {
        // A child at top 90, 20 high, in a panel 100 high marks its first 10 rows.
        TRect r = FormRect();
        // Clip to every parent: a scrolled-away child is not on screen.
        for (const TControl* c = parent_; c && c->parent_; c = c->parent_) r = r.Intersect(c->FormRect());
        host->InvalidateRect(r);
    }
}

void TControl::Repaint() {
    Invalidate();
    if (TControlHost* host = Host()) host->Update();
}

void TControl::Paint(Canvas&) {}

void TControl::mouse_down_event(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == TMouseButton::mbLeft) left_pressed_ = true;
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

// A click is a left press and release both over the control, reported after
// the release itself.
void TControl::mouse_up_event(TMouseButton button, TShiftState shift, int x, int y) {
    // Settled before the flag is cleared and before OnMouseUp, whose handler may move or resize
    // the control.
    const bool click = button == TMouseButton::mbLeft && left_pressed_ && HitTest(x, y);
    if (button == TMouseButton::mbLeft) left_pressed_ = false;
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
    if (click) Click();
}

void TControl::mouse_move_event(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::mouse_enter_event() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TControl::mouse_leave_event() {
    if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::key_down_event(int, TShiftState) {}
void TControl::key_up_event(int, TShiftState) {}
bool TControl::mouse_wheel_event(int, int, int) { return false; }
void TControl::focus_changed_event(bool) {}
// Without the flag a later release is no click.
void TControl::capture_lost_event() { left_pressed_ = false; }

void TControl::Click() {
    if (OnClick) OnClick(this);
}

}  // namespace ui
