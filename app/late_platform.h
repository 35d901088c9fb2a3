// The window system, joined late: the application and its form are built
// while the sound library starts, before there is any display connection,
// and the real backend is attached once the sound output is open.
#pragma once

#include <cstdio>
#include <memory>
#include <utility>

#include "ui/exception.h"
#include "ui/platform.h"

namespace app {

class LatePlatform final : public ui::Platform {
public:
    void Attach(std::unique_ptr<ui::Platform> platform) { real_ = std::move(platform); }
    bool Attached() const { return real_ != nullptr; }
    // Before the destructor of whatever still refers to it runs.
    void Detach() { real_.reset(); }

    void CreateWindow(const ui::WindowSpec& spec) override { real().CreateWindow(spec); }
    void DestroyWindow() override {
        if (real_) real_->DestroyWindow();
    }
    bool Present(ui::Surface& surface, const std::vector<ui::TRect>& areas) override {
        return real().Present(surface, areas);
    }
    bool WaitEvent(ui::InputEvent& event, int timeout_ms) override { return real().WaitEvent(event, timeout_ms); }
    void Wake() override {
        if (real_) real_->Wake();
    }
    std::uint64_t NowMs() override { return real().NowMs(); }
    void SetCursor(ui::TCursor cursor) override { real().SetCursor(cursor); }
    ui::TPoint WindowPosition() override { return real().WindowPosition(); }
    bool MoveWindow(int left, int top) override { return real().MoveWindow(left, top); }
    void SetDragArea(std::function<bool(int, int)> is_drag_area) override {
        real().SetDragArea(std::move(is_drag_area));
    }
    void OpenURL(const std::string& url) override { real().OpenURL(url); }
    // An error before the window system is there still reaches whoever
    // started the program.
    void MessageBox(const std::string& title, const std::string& text) override {
        if (real_) {
            real_->MessageBox(title, text);
        } else {
            std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        }
    }

private:
    ui::Platform& real() {
        if (!real_) throw ui::Exception("the window system is not ready");
        return *real_;
    }

    std::unique_ptr<ui::Platform> real_;
};

}  // namespace app
