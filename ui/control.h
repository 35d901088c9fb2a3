// The control tree: a small stand-in for the desktop class library's
// component and control classes. Controls know rectangles, colours, fonts and
// our own input events; they never see the windowing system.
//
// Input arrives through virtual *_event hooks called by the form's
// dispatcher; what the program wants to happen is attached through the On*
// callbacks, named as the resource names them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/font.h"
#include "ui/surface.h"
#include "ui/types.h"

namespace ui {

class TControl;

// What a control needs from the window that holds it: to be forgotten, to
// give up the pointer and the focus, to know whether it has the focus, to
// have its area repainted, timers, word of the window's activation, and the
// window's place (which the title strip moves). The form implements it;
// controls see no more of the form than this.
class TControlHost {
public:
    // Called by a control going away.
    virtual void forget(TControl* control) = 0;
    // Called by a control being hidden, disabled or destroyed.
    virtual void control_withdrawn(TControl* control) = 0;
    virtual TControl* FocusedControl() const = 0;
    virtual void InvalidateRect(const TRect& r) = 0;
    // Repaints what was invalidated and presents it; returns what it repainted.
    virtual std::vector<TRect> Update() = 0;

    // Repeating timers, run on the window's thread; ids are never 0.
    virtual int SetTimer(int interval_ms, std::function<void()> fn) = 0;
    virtual void KillTimer(int id) = 0;
    // Tells `listener` of each activation change until `owner` is forgotten.
    using ActivationListener = std::function<void(bool active)>;
    virtual void AddActivationListener(TControl* owner, ActivationListener listener) = 0;
    virtual TPoint WindowPosition() const = 0;
    virtual void MoveWindow(int left, int top) = 0;

protected:
    ~TControlHost() = default;
};

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TScrollEvent = std::function<void(TObject* Sender, int ScrollPos)>;
// Key is in and out: a handler that sets it to 0 keeps it from going further.
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;

class TComponent : public TObject {
public:
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

enum class TAlign { alNone, alClient, alRight };

class TControl : public TComponent {
public:
    TControl();
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    // --- tree
    TControl* Parent() const { return parent_; }
    // Takes ownership; the child is stacked above its earlier siblings.
    TControl* InsertControl(std::unique_ptr<TControl> child);
    // Destroys a child with everything it holds; the form forgets it at once.
    void DestroyControl(TControl* child);
    const std::vector<std::unique_ptr<TControl>>& Controls() const { return children_; }
    TControl* FindChild(const std::string& name) const;  // searches the whole subtree
    // The window that holds the control, as much of it as a control uses.
    virtual TControlHost* Host();

    // --- geometry (relative to the parent's client area)
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    // Where the control's (0,0) lies in form coordinates.
    TPoint FormOrigin() const;
    TRect FormRect() const;
    TRect ClientRect() const { return TRect{0, 0, width_, height_}; }

    // --- state
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Visible itself and every parent up to the form.
    bool Showing() const;
    // A disabled control takes no input: the pointer passes through it to its
    // parent, and it loses the focus and the mouse.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c) { cursor_ = c; }
    const std::string& Hint() const { return hint_; }
    void SetHint(std::string h) { hint_ = std::move(h); }
    bool ShowHint() const { return show_hint_; }
    void SetShowHint(bool v) { show_hint_ = v; }
    TColor Color() const;
    void SetColor(TColor c);
    bool ParentColor() const { return parent_color_; }
    void SetParentColor(bool v);
    const TFont& Font() const;
    void SetFont(const TFont& f);
    bool ParentFont() const { return parent_font_; }
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    virtual std::string ClassName() const { return "TControl"; }
    virtual bool Windowed() const { return true; }
    virtual bool CanFocus() const { return false; }
    // True for the controls that move the window when dragged (a title strip).
    virtual bool DragsWindow() const { return false; }
    // Called once the whole tree has been loaded from the resource.
    virtual void Loaded() {}
    bool Focused() const;

    // Marks the control's area for repainting. Setters call it only on change.
    void Invalidate();
    // Paints the control's area now (what the platform does on Repaint).
    void Repaint();

    // --- painting: local coordinates, already clipped to the control
    virtual void Paint(Canvas& canvas);

    // --- input hooks, called by the form's dispatcher (local coordinates)
    virtual void mouse_down_event(TMouseButton button, TShiftState shift, int x, int y);
    virtual void mouse_up_event(TMouseButton button, TShiftState shift, int x, int y);
    virtual void mouse_move_event(TShiftState shift, int x, int y);
    virtual void mouse_enter_event();
    virtual void mouse_leave_event();
    virtual void key_down_event(int key, TShiftState shift);
    virtual void key_up_event(int key, TShiftState shift);
    // Returns true when the wheel was used; otherwise the parent gets it.
    virtual bool mouse_wheel_event(int notches, int x, int y);
    virtual void focus_changed_event(bool focused);
    // The control held the mouse and lost it without a release: it was
    // hidden, disabled or is about to be destroyed. Whatever a press started
    // (pressed look, repeat, drag) ends here, with no click and no events.
    virtual void capture_lost_event();

    // Whether a point in local coordinates belongs to the control.
    virtual bool HitTest(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // --- events the program binds
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    // The one way a setter changes what the control paints: assigns the
    // field and marks the control for repainting only when the value changed.
    // Returns whether it did.
    template <typename T>
    bool assign(T& field, const T& value) {
        if (field == value) return false;
        field = value;
        Invalidate();
        return true;
    }

    // Whether the parent shows through where the control paints no background.
    // Published by the classes that have it.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v) { assign(transparent_, v); }

    virtual void Click();
    // Lays out aligned children again (after a resize or a scroll).
    void Realign();
    virtual void font_changed() {}
    virtual void caption_changed() {}
    void notify_font_changed();
    // Moves every non-aligned child by (dx, dy) without repainting each one.
    void ShiftChildren(int dx, int dy);

    std::string caption_;
    bool transparent_ = false;

private:
    TControl* parent_ = nullptr;
    std::vector<std::unique_ptr<TControl>> children_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TAlign align_ = TAlign::alNone;
    bool visible_ = true;
    bool enabled_ = true;
    TCursor cursor_ = TCursor::crDefault;
    std::string hint_;
    bool show_hint_ = false;
    TColor color_ = clBtnFace;
    bool parent_color_ = false;
    TFont font_;
    bool parent_font_ = true;
    bool left_pressed_ = false;
};

}  // namespace ui
