// Flat-look controls: the title strip, the flat button, the framed panel, and
// the scroll box with its own flat scroll bar.
#pragma once

#include "ui/stdctrls.h"

namespace ui {

// The flat face every pressable part shares (the button, the scroll bar's
// arrows and its thumb): one fill and frame per look.
//
//   look     fill      frame
//   Normal   face      border, one colour
//   Hot      focused   highlight top-left, shadow bottom-right
//   Down     down      shadow top-left, highlight bottom-right
struct FlatColors {
    TColor face;
    TColor focused;
    TColor down;
    TColor border;
    TColor highlight;
    TColor shadow;
    bool operator==(const FlatColors&) const = default;
};
enum class FlatLook { Normal, Hot, Down };
void paint_flat_face(Canvas& canvas, const TRect& r, const FlatColors& colors, FlatLook look);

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
//   deactivated while held      rest            none (capture_lost_event)
//
// While pressed and under the pointer the glyph is drawn one pixel right and down.
class TFlatButton : public TControl {
public:
    TFlatButton();
    std::string ClassName() const override { return "TFlatButton"; }
    bool CanFocus() const override { return true; }

    TBitmap* Glyph() { return &glyph_; }
    // The face at rest is the control's own Color; these are the other looks.
    TColor ColorFocused() const { return colors_.focused; }
    TColor ColorDown() const { return colors_.down; }
    TColor ColorBorder() const { return colors_.border; }
    TColor ColorHighLight() const { return colors_.highlight; }
    TColor ColorShadow() const { return colors_.shadow; }
    void SetColorFocused(TColor c) { assign(colors_.focused, c); }
    void SetColorDown(TColor c) { assign(colors_.down, c); }
    void SetColorBorder(TColor c) { assign(colors_.border, c); }
    void SetColorHighLight(TColor c) { assign(colors_.highlight, c); }
    void SetColorShadow(TColor c) { assign(colors_.shadow, c); }

    bool MouseInside() const { return mouse_in_; }
    bool Pressed() const { return pressed_; }
    // Drawn down: pressed and the pointer over it.
    bool Down() const { return pressed_ && mouse_in_; }

    void Paint(Canvas& canvas) override;
    void mouse_down_event(TMouseButton button, TShiftState shift, int x, int y) override;
    void mouse_up_event(TMouseButton button, TShiftState shift, int x, int y) override;
    void mouse_enter_event() override;
    void mouse_leave_event() override;
    void key_up_event(int key, TShiftState shift) override;
    void capture_lost_event() override;

private:
    TBitmap glyph_;
    // `face` is unused: the button's face at rest is its Color.
    FlatColors colors_{clBtnFace, clWhite, 12965593, 8623776, clWhite, clBlack};
    bool mouse_in_ = false;
    bool pressed_ = false;
};

class TFlatPanel : public TControl {
public:
    TFlatPanel();
    std::string ClassName() const override { return "TFlatPanel"; }
    using TControl::SetTransparent;
    using TControl::Transparent;
    TColor ColorBorder() const { return color_border_; }
    void SetColorBorder(TColor c) { assign(color_border_, c); }
    void Paint(Canvas& canvas) override;

private:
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

    TColor ButtonColor() const { return arrow_colors_.face; }
    TColor ButtonFocusedColor() const { return arrow_colors_.focused; }
    TColor ThumbColor() const { return thumb_colors_.face; }
    TColor ThumbFocusedColor() const { return thumb_colors_.focused; }
    TColor TrackColor() const { return track_color_; }
    void SetButtonColor(TColor c) { assign(arrow_colors_.face, c); }
    void SetButtonFocusedColor(TColor c) { assign(arrow_colors_.focused, c); }
    void SetThumbColor(TColor c) { assign(thumb_colors_.face, c); }
    void SetThumbFocusedColor(TColor c) { assign(thumb_colors_.focused, c); }

    // Geometry in local coordinates.
    TRect UpArrowRect() const { return TRect::Bounds(0, 0, Width(), kArrowSize); }
    TRect DownArrowRect() const { return TRect::Bounds(0, Height() - kArrowSize, Width(), kArrowSize); }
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
    // True while a part is drawn hot: under the pointer, not pressed.
    bool Hot() const { return hot_ != Part::None && hot_ != pressed_; }
    // True while a part is drawn pressed.
    bool Held() const { return pressed_ != Part::None; }

private:
    enum class Part { None, Up, Down, Track, Thumb };
    Part part_at(int x, int y) const;
    void user_set(int position);
    int thumb_top_for(int position) const;
    void stop_repeat();
    FlatLook look_of(Part part) const;

    int min_ = 0, max_ = 100, position_ = 0;
    int small_change_ = 1, large_change_ = 10;
    bool double_buffered_ = false;
    FlatColors arrow_colors_{14739951, clWhite, 14739951, 14739951, clWhite, clBlack};
    FlatColors thumb_colors_{14739951, clWhite, 8559266, 8559266, 8559266, 8559266};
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
    using TControl::SetTransparent;
    using TControl::Transparent;
    bool AutoSize() const { return auto_size_; }
    // Sizing to the contents has no effect on a box its parent fills.
    void SetAutoSize(bool v) { auto_size_ = v; }
    TFlatScrollbar* ScrollBar() const { return scroll_bar_; }
    // Moves the painted contents and every child by (dx, dy); aligned children
    // (the scroll bar) are put back in place.
    void ScrollBy(int dx, int dy);
    // Moves the contents up `step` pixels for each unit the bar's position
    // grew since the last call (down when it shrank). False, with nothing
    // moved, when the position is the last one. The bar's own OnScroll does
    // this with a step of one; a window that sets its own handler calls it
    // with its step, so the box keeps the one last position.
    bool FollowBar(int position, int step);
    // The bar's position the contents were last moved to.
    int LastPosition() const { return last_position_; }
    void Paint(Canvas& canvas) override;
    bool mouse_wheel_event(int notches, int x, int y) override;

private:
    bool auto_size_ = false;
    TFlatScrollbar* scroll_bar_ = nullptr;
    int last_position_ = 0;
};

// The window's own caption strip: shows activation, drags the window.
class TFlatTitlebar : public TControl {
public:
    TFlatTitlebar();
    std::string ClassName() const override { return "TFlatTitlebar"; }
    bool DragsWindow() const override { return true; }
    void Loaded() override;

    TColor TitlebarColor() const { return titlebar_color_; }
    void SetTitlebarColor(TColor c) { assign(titlebar_color_, c); }
    TColor ActiveTextColor() const { return active_text_color_; }
    void SetActiveTextColor(TColor c) { assign(active_text_color_, c); }
    TColor InactiveTextColor() const { return inactive_text_color_; }
    void SetInactiveTextColor(TColor c) { assign(inactive_text_color_, c); }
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
