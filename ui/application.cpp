#include "ui/application.h"

#include "ui/quit.h"

namespace ui {

TApplication::TApplication(Platform& platform, std::string title) : platform_(platform), title_(std::move(title)) {
    SetName("Application");
}

TApplication::~TApplication() {
    // The window before the form whose pixels it may hold, when an error
    // came between showing it and running it.
    Hide();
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

void TApplication::ShowException(const Exception& e) { platform_.message_box(title_, ExceptionText(e)); }

void TApplication::sync_cursor() {
    const TCursor c = main_form_->CurrentCursor();
    if (c == cursor_) return;
    cursor_ = c;
    platform_.set_cursor(c);
}

void TApplication::Show() {
    if (!main_form_ || shown_) return;
    TForm& form = *main_form_;
    platform_.create_window(WindowSpec{title_, form.ClientWidth(), form.ClientHeight(), icon_});
    shown_ = true;
    form.AttachPlatform(&platform_);
    platform_.set_drag_area([&form](int x, int y) {
        TControl* c = form.ControlAt(x, y);
        return c && c->DragsWindow();
    });
    form.AdvanceTime(platform_.now_ms());
    form.PresentAll();
    sync_cursor();
}

void TApplication::Hide() noexcept {
    if (!shown_) return;
    shown_ = false;
    platform_.set_drag_area(nullptr);
    if (main_form_) main_form_->AttachPlatform(nullptr);
    platform_.destroy_window();
}

void TApplication::Run() {
    if (!main_form_) return;
    Show();
    TForm& form = *main_form_;
    // However the loop ends, normally or by an error of any kind, the
    // window goes here, while the form whose pixels it may hold exists.
    struct Closing {
        TApplication& application;
        ~Closing() { application.Hide(); }
    } closing{*this};
    quit::Serving serving([this] { platform_.wake(); });
    bool ending = false;
    while (!form.Closed() && !ending) {
        InputEvent event;
        bool got = !quit::requested() && platform_.wait_event(event, form.NextDeadline());
        // Everything already queued is handled before one repaint.
        while (got && !form.Closed()) {
            if (event.kind == InputEvent::Kind::Quit) {
                ending = true;
                break;
            }
            try {
                form.AdvanceTime(platform_.now_ms());
                form.HandleInput(event);
            } catch (const Exception& e) {
                ShowException(e);
            }
            got = platform_.wait_event(event, 0);
        }
        if (quit::requested()) ending = true;
        if (ending) break;
        try {
            form.AdvanceTime(platform_.now_ms());
        } catch (const Exception& e) {
            ShowException(e);
        }
        form.Update();
        sync_cursor();
    }
}

}  // namespace ui
