// The window system, joined late: the application and its form are built
// while the sound library starts, before there is any display connection,
// and the real backend is attached when the display opens (before the sound
// output does), or, when an error came first, to show its message.
#pragma once

#include <cstdio>
#include <memory>
#include <utility>

#include "ui/exception.h"
#include "ui/platform.h"

namespace app {

class LatePlatform final : public ui::Platform {
public:
    void attach(std::unique_ptr<ui::Platform> platform) { real_ = std::move(platform); }
    bool attached() const { return real_ != nullptr; }
    // Before the destructor of whatever still refers to it runs.
    void detach() { real_.reset(); }

    void create_window(const ui::WindowSpec& spec) override { real().create_window(spec); }
    void destroy_window() override {
        if (real_) real_->destroy_window();
    }
    bool present(ui::Surface& surface, const std::vector<ui::TRect>& areas) override {
        return real().present(surface, areas);
    }
    bool wait_event(ui::InputEvent& event, int timeout_ms) override { return real().wait_event(event, timeout_ms); }
    void wake() override {
        if (real_) real_->wake();
    }
    std::uint64_t now_ms() override { return real().now_ms(); }
    void set_cursor(ui::TCursor cursor) override { real().set_cursor(cursor); }
    ui::TPoint window_position() override { return real().window_position(); }
    bool move_window(int left, int top) override { return real().move_window(left, top); }
    void set_drag_area(std::function<bool(int, int)> is_drag_area) override {
        real().set_drag_area(std::move(is_drag_area));
    }
    void open_url(const std::string& url) override { real().open_url(url); }
    // An error before the window system is there still reaches whoever
    // started the program.
    void message_box(const std::string& title, const std::string& text) override {
        if (real_) {
            real_->message_box(title, text);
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
