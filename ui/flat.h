// Flat-look controls: the title strip, the flat button, the framed panel, and
// the scroll box with its own flat scroll bar.
#pragma once

#include "ui/stdctrls.h"

namespace ui {

// Button behaviour, one row per input, in the order the handlers see them:
//
//   input                       look            events
//   pointer enters              hover           OnMouseEnter
//   pointer moves               (unchanged)     OnMouseMove (also outside while pressed)
//   any button down             left: pressed   OnMouseDown; left takes the focus
//   left up over the button     hover           OnMouseUp, then OnClick
//   left up elsewhere           rest            OnMouseUp
//   other button up             (unchanged)     OnMouseUp
//   pointer leaves              rest            OnMouseLeave
//   space released with focus   (unchanged)     OnClick
//   hidden/disabled while held  rest            none (capture_lost_event)
//
// While pressed and under the pointer the glyph is drawn one pixel right and down.
class TFlatButton : public TControl {
public:
    TFlatButton();
    std::string ClassName() const override { return "TFlatButton"; }
    bool CanFocus() const override { return true; }

    TBitmap* Glyph() { return &glyph_; }
    TColor ColorFocused() const { return color_focused_; }
    TColor ColorDown() const { return color_down_; }
    TColor ColorBorder() const { return color_border_; }
    TColor ColorHighLight() const { return color_highlight_; }
    TColor ColorShadow() const { return color_shadow_; }
    void SetColorFocused(TColor c) { set(color_focused_, c); }
    void SetColorDown(TColor c) { set(color_down_, c); }
    void SetColorBorder(TColor c) { set(color_border_, c); }
    void SetColorHighLight(TColor c) { set(color_highlight_, c); }
    void SetColorShadow(TColor c) { set(color_shadow_, c); }

    bool MouseInside() const { return mouse_in_; }
    bool Pressed() const { return pressed_; }
    // Drawn down: pressed and the pointer over it.
    bool Down() const { return pressed_ && mouse_in_; }

    void Paint(Canvas& canvas) override;
    void mouse_down_event(TMouseButton button, TShiftState shift, int x, int y) override;
    void mouse_up_event(TMouseButton button, TShiftState shift, int x, int y) override;
    void mouse_move_event(TShiftState shift, int x, int y) override;
    void mouse_enter_event() override;
    void mouse_leave_event() override;
    void key_up_event(int key, TShiftState shift) override;
    void capture_lost_event() override;

private:
    void set(TColor& field, TColor c) {
        if (field == c) return;
        field = c;
        Invalidate();
    }
    void set_mouse_in(bool v);

    TBitmap glyph_;
    TColor color_focused_ = clWhite;
    TColor color_down_ = 12965593;
    TColor color_border_ = 8623776;
    TColor color_highlight_ = clWhite;
    TColor color_shadow_ = clBlack;
    bool mouse_in_ = false;
    bool pressed_ = false;
};

class TFlatPanel : public TControl {
public:
    TFlatPanel();
    std::string ClassName() const override { return "TFlatPanel"; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    TColor ColorBorder() const { return color_border_; }
    void SetColorBorder(TColor c);
    void Paint(Canvas& canvas) override;

private:
    bool transparent_ = false;
    TColor color_border_ = 8623776;
};

// A vertical flat scroll bar. User changes (arrows, track, thumb, wheel) fire
// OnScroll with the new position, also when it did not change.
class TFlatScrollbar : public TControl {
public:
    static constexpr int kRepeatMs = 10;
    static constexpr int kArrowSize = 17;
    static constexpr int kThumbSize = 17;
    static constexpr int kWheelStep = 3;

    TFlatScrollbar();
    std::string ClassName() const override { return "TFlatScrollbar"; }
    ~TFlatScrollbar() override;

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // Programmatic change: clamps and repaints, fires nothing.
    void SetPosition(int position);
    // The keyboard's way of scrolling, a user change like the others: Up and
    // Down as the arrows, Page Up and Page Down as a press on the track, Home
    // and End to either end. False for any other key.
    bool ScrollKey(int key);
    int SmallChange() const { return small_change_; }
    int LargeChange() const { return large_change_; }
    void SetSmallChange(int v) { small_change_ = v; }
    void SetLargeChange(int v) { large_change_ = v; }
    bool DoubleBuffered() const { return double_buffered_; }
    // Painting always goes to an off-screen surface first, so the flag is kept
    // for the program's sake only.
    void SetDoubleBuffered(bool v) { double_buffered_ = v; }

    TColor ButtonColor() const { return button_color_; }
    TColor ButtonFocusedColor() const { return button_focused_color_; }
    TColor ThumbColor() const { return thumb_color_; }
    TColor ThumbFocusedColor() const { return thumb_focused_color_; }
    TColor TrackColor() const { return track_color_; }
    void SetButtonColor(TColor c) { set(button_color_, c); }
    void SetButtonFocusedColor(TColor c) { set(button_focused_color_, c); }
    void SetThumbColor(TColor c) { set(thumb_color_, c); }
    void SetThumbFocusedColor(TColor c) { set(thumb_focused_color_, c); }

    // Geometry in local coordinates.
    TRect UpArrowRect() const { return TRect::xywh(0, 0, Width(), kArrowSize); }
    TRect DownArrowRect() const { return TRect::xywh(0, Height() - kArrowSize, Width(), kArrowSize); }
    TRect TrackRect() const { return TRect{0, kArrowSize, Width(), Height() - kArrowSize}; }
    TRect ThumbRect() const;

    TScrollEvent OnScroll;

    void Paint(Canvas& canvas) override;
    void mouse_down_event(TMouseButton button, TShiftState shift, int x, int y) override;
    void mouse_up_event(TMouseButton button, TShiftState shift, int x, int y) override;
    void mouse_move_event(TShiftState shift, int x, int y) override;
    void mouse_leave_event() override;
    bool mouse_wheel_event(int notches, int x, int y) override;
    void capture_lost_event() override;

    // True while an arrow is held and steps the position.
    bool Repeating() const { return repeat_timer_ != 0; }

private:
    enum class Part { None, Up, Down, Track, Thumb };
    Part part_at(int x, int y) const;
    void user_set(int position);
    int thumb_top_for(int position) const;
    void stop_repeat();
    void set(TColor& field, TColor c) {
        if (field == c) return;
        field = c;
        Invalidate();
    }
    void set_hot(Part p);

    int min_ = 0, max_ = 100, position_ = 0;
    int small_change_ = 1, large_change_ = 10;
    bool double_buffered_ = false;
    TColor button_color_ = 14739951, button_focused_color_ = clWhite, button_down_color_ = 14739951,
           button_border_color_ = 14739951, button_highlight_color_ = clWhite, button_shadow_color_ = clBlack;
    TColor thumb_color_ = 14739951, thumb_focused_color_ = clWhite, thumb_down_color_ = 8559266,
           thumb_border_color_ = 8559266, thumb_highlight_color_ = 8559266, thumb_shadow_color_ = 8559266;
    TColor track_color_ = 14739951;
    Part hot_ = Part::None;
    Part pressed_ = Part::None;
    int repeat_timer_ = 0;
    int drag_offset_ = 0;       // pointer y minus thumb top, while dragging
    int drag_thumb_top_ = -1;   // thumb top in the track while dragging, else -1
};

class TFlatScrollBox : public TControl {
public:
    TFlatScrollBox();
    std::string ClassName() const override { return "TFlatScrollBox"; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool v);
    bool AutoSize() const { return auto_size_; }
    // Sizing to the contents has no effect on a box its parent fills.
    void SetAutoSize(bool v) { auto_size_ = v; }
    TFlatScrollbar* ScrollBar() const { return scroll_bar_; }
    // Moves the painted contents and every child by (dx, dy); aligned children
    // (the scroll bar) are put back in place.
    void ScrollBy(int dx, int dy);
    void Paint(Canvas& canvas) override;
    bool mouse_wheel_event(int notches, int x, int y) override;

private:
    bool transparent_ = false;
    bool auto_size_ = false;
    TFlatScrollbar* scroll_bar_ = nullptr;
    int last_position_ = 0;  // for the box's own scroll handling
};

// The window's own caption strip: shows activation, drags the window.
class TFlatTitlebar : public TControl {
public:
    TFlatTitlebar();
    std::string ClassName() const override { return "TFlatTitlebar"; }
    bool DragsWindow() const override { return true; }
    void Loaded() override;

    TColor TitlebarColor() const { return titlebar_color_; }
    void SetTitlebarColor(TColor c) { set(titlebar_color_, c); }
    TColor ActiveTextColor() const { return active_text_color_; }
    void SetActiveTextColor(TColor c) { set(active_text_color_, c); }
    TColor InactiveTextColor() const { return inactive_text_color_; }
    void SetInactiveTextColor(TColor c) { set(inactive_text_color_, c); }
    bool IsActive() const { return active_; }
    bool Dragging() const { return dragging_; }

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    void Paint(Canvas& canvas) override;
    void mouse_down_event(TMouseButton button, TShiftState shift, int x, int y) override;
    void mouse_up_event(TMouseButton button, TShiftState shift, int x, int y) override;
    void mouse_move_event(TShiftState shift, int x, int y) override;
    void capture_lost_event() override;

private:
    void set(TColor& field, TColor c) {
        if (field == c) return;
        field = c;
        Invalidate();
    }
    void activation_changed(bool active);

    TColor titlebar_color_ = clBtnFace;
    TColor active_text_color_ = clWhite;
    TColor inactive_text_color_ = clBlack;
    bool active_ = false;
    bool dragging_ = false;
    TPoint drag_start_;
    bool listening_ = false;
};

}  // namespace ui
