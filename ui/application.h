// The application object: owns the main form and runs the message loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/exception.h"
#include "ui/form.h"
#include "ui/platform.h"

namespace ui {

class TApplication : public TComponent {
public:
    // title: what the taskbar shows (the program file's name without extension).
    TApplication(Platform& platform, std::string title);
    ~TApplication() override;

    void Initialize();
    // Constructs the form with the application as its owner; the first form
    // created becomes the main form.
    template <typename F>
    void CreateForm(F*& reference) {
        auto form = std::make_unique<F>(this);
        reference = form.get();
        if (!main_form_) main_form_ = form.get();
        forms_.push_back(std::move(form));
    }
    // Shows the main form: its window, with the first frame painted.
    void Show();
    // Shows the main form unless Show did, and runs until it closes or the
    // program is asked to end (ui/quit.h); the window is gone when it
    // returns, however it returns. A ui::Exception raised by an event
    // handler is shown and the loop goes on; any other error ends the loop
    // and passes through.
    void Run();
    // A message box with the error's text, ending in ".", captioned with the title.
    void ShowException(const Exception& e);
    static std::string ExceptionText(const Exception& e);

    const std::string& Title() const { return title_; }
    void SetIcon(const Pixels& icon) { icon_ = icon; }
    TForm* MainForm() const { return main_form_; }
    Platform& GetPlatform() { return platform_; }

private:
    // Takes the window down, if it is up. A window system that cannot let
    // go cleanly still lets go: nothing here throws.
    void Hide() noexcept;
    void sync_cursor();

    Platform& platform_;
    std::string title_;
    Pixels icon_;
    TForm* main_form_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    TCursor cursor_ = TCursor::crDefault;
    bool shown_ = false;
};

}  // namespace ui
