#include "ui/application.h"

namespace ui {

TApplication::TApplication(Platform& platform, std::string title) : platform_(platform), title_(std::move(title)) {
    SetName("Application");
}

TApplication::~TApplication() {
    // Forms before anything they may still refer to.
    main_form_ = nullptr;
    forms_.clear();
}

void TApplication::Initialize() {}

std::string TApplication::ExceptionText(const Exception& e) {
    std::string text = e.what();
    if (text.empty() || text.back() != '.') text += '.';
    return text;
}

void TApplication::ShowException(const Exception& e) { platform_.MessageBox(title_, ExceptionText(e)); }

void TApplication::sync_cursor() {
    const TCursor c = main_form_->CurrentCursor();
    if (c == cursor_) return;
    cursor_ = c;
    platform_.SetCursor(c);
}

void TApplication::Show() {
    if (!main_form_ || shown_) return;
    TForm& form = *main_form_;
    platform_.CreateWindow(WindowSpec{title_, form.ClientWidth(), form.ClientHeight(), icon_});
    shown_ = true;
    form.AttachPlatform(&platform_);
    platform_.SetDragArea([&form](int x, int y) {
        TControl* c = form.ControlAt(x, y);
        return c && c->DragsWindow();
    });
    form.AdvanceTime(platform_.NowMs());
    form.PresentAll();
    sync_cursor();
}

void TApplication::Run() {
    if (!main_form_) return;
    Show();
    TForm& form = *main_form_;
    while (!form.Closed()) {
        InputEvent event;
        bool got = platform_.WaitEvent(event, form.NextDeadline());
        // Everything already queued is handled before one repaint.
        while (got && !form.Closed()) {
            try {
                form.AdvanceTime(platform_.NowMs());
                form.HandleInput(event);
            } catch (const Exception& e) {
                ShowException(e);
            }
            got = platform_.WaitEvent(event, 0);
        }
        try {
            form.AdvanceTime(platform_.NowMs());
        } catch (const Exception& e) {
            ShowException(e);
        }
        form.Update();
        sync_cursor();
    }
    platform_.SetDragArea(nullptr);
    form.AttachPlatform(nullptr);
    platform_.DestroyWindow();
    shown_ = false;
}

}  // namespace ui
