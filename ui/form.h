// The form: the root of a control tree, its dispatcher, its timers and its
// painter. What a resource binds to a window class (handlers, fields,
// settings) lives in the loader's ResourceBinding, not here.
//
// Dispatch rules (one place for all of them):
//  - The control under the pointer is found front to back (windowed children
//    above graphic ones, later siblings above earlier ones).
//  - Leave and enter are sent only when the hovered control changes, also
//    when the pointer leaves the window or the control under it is hidden,
//    disabled or destroyed.
//  - The control pressed first gets every mouse event until all buttons are
//    up, wherever the pointer is, or until the window is deactivated.
//  - A left press gives a focusable control the keyboard focus; keys go to
//    the focused control, key presses after the form's OnKeyDown.
//  - The wheel goes to the hovered control and up its parents until one uses it.
//
// Painting: setters mark rectangles dirty; Update() repaints only controls
// that overlap the dirty area, clipped to it, into an in-memory surface.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/exception.h"
#include "ui/platform.h"

namespace ui {

class TForm : public TControl, public TControlHost {
public:
    TForm();
    ~TForm() override;

    TControlHost* Host() override { return this; }

    // --- the window
    void SetClientSize(int width, int height);
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void AttachPlatform(Platform* platform) { platform_ = platform; }
    Platform* GetPlatform() const { return platform_; }
    // Closes the window; closing the main window ends the message loop.
    void Close();
    bool Closed() const { return closed_; }
    bool Active() const { return active_; }
    TPoint WindowPosition() const override;
    void MoveWindow(int left, int top) override;

    // --- dispatch
    void HandleInput(const InputEvent& event);
    // Lets time pass: fires due timers and shows or hides hints.
    void AdvanceTime(std::uint64_t now_ms);
    std::uint64_t Now() const { return now_ms_; }
    TControl* HoveredControl() const { return hovered_; }
    TControl* CapturedControl() const { return captured_; }
    TControl* FocusedControl() const override { return focused_; }
    void SetFocusedControl(TControl* control);
    TControl* ControlAt(int x, int y);
    TCursor CurrentCursor() const;
    TPoint PointerPosition() const { return pointer_; }

    // Listeners told about activation changes before the form's own OnActivate.
    // Each belongs to a control and goes when the form forgets that control.
    void AddActivationListener(TControl* owner, ActivationListener listener) override {
        activation_listeners_.push_back({owner, std::move(listener)});
    }

    // --- timers (repeating; run on the form's thread from AdvanceTime)
    int SetTimer(int interval_ms, std::function<void()> fn) override;
    void KillTimer(int id) override;
    // Milliseconds until the next timer or hint change, or -1.
    int NextDeadline() const;

    // --- hints drawn inside the window
    static constexpr int kHintPauseMs = 500;
    static constexpr int kHintHidePauseMs = 2500;
    bool HintShowing() const { return hint_.has_value(); }
    std::string HintText() const { return hint_ ? hint_->text : std::string(); }
    TRect HintRect() const { return hint_ ? hint_->rect : TRect{}; }

    // --- painting
    void InvalidateRect(const TRect& r) override;
    // Repaints what is dirty and returns the areas painted (already presented
    // when a platform is attached).
    std::vector<TRect> Update() override;
    const Surface& GetSurface() const { return surface_; }
    // Paints everything regardless of dirt (for screenshots and tests).
    void PaintAll();
    // The first frame: repaints only what is dirty (the whole form, unless
    // it was painted before it had a window) and presents all of it.
    void PresentAll();

    // --- what the resource gives besides controls
    // The class name the form's resource must name.
    virtual std::string FormClassName() const { return "TForm"; }
    std::string ClassName() const override { return FormClassName(); }
    void AddComponent(std::unique_ptr<TComponent> component) { components_.push_back(std::move(component)); }
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }
    // A named control or non-visual component, or null.
    TComponent* FindComponent(const std::string& name) const;

    // True while a timer is set (the scroll bar's arrow repeat).
    bool TimerRunning() const { return !timers_.empty(); }

    // Called by controls going away, or being hidden or disabled.
    void forget(TControl* control) override;
    void control_withdrawn(TControl* control) override;

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    // Sees every key press before the focused control does.
    TKeyEvent OnKeyDown;

private:
    struct Timer {
        int id;
        int interval;
        std::uint64_t due;
        std::function<void()> fn;
    };
    struct Hint {
        std::string text;
        TRect rect;
    };

    void set_hovered(TControl* control);
    // Ends the capture without a release; the control that held it hears so.
    void drop_capture();
    void paint_control(TControl* control, Canvas& parent_canvas);
    // Repaints the dirty areas into the surface and returns them.
    std::vector<TRect> paint_dirty();
    void present_again();
    void show_hint(TControl* control);
    void hide_hint();
    TControl* control_at(TControl* control, int x, int y);

    Platform* platform_ = nullptr;
    Surface surface_;
    std::vector<TRect> dirty_;
    bool closed_ = false;
    bool active_ = false;
    TControl* hovered_ = nullptr;
    TControl* captured_ = nullptr;
    TControl* focused_ = nullptr;
    unsigned buttons_down_ = 0;
    TPoint pointer_{-1, -1};
    std::uint64_t now_ms_ = 0;
    std::vector<Timer> timers_;
    int next_timer_id_ = 1;
    struct Listener {
        TControl* owner;
        ActivationListener fn;
    };
    std::vector<Listener> activation_listeners_;
    std::optional<Hint> hint_;
    std::vector<std::unique_ptr<TComponent>> components_;
    TControl* hint_candidate_ = nullptr;
    std::uint64_t hint_due_ = 0;
    std::uint64_t hint_hide_due_ = 0;
};

}  // namespace ui
