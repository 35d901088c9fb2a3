// The platform of the web module: the page's script is the window system.
// It queues the page's input here, asks for one turn of the loop at a time
// (web_main.cpp) and puts the presented areas on its canvas. Nothing here
// waits: a browser's page must never block.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "ui/platform.h"

namespace ui::web {

class WebPlatform : public Platform {
public:
    void create_window(const WindowSpec&) override {}
    void destroy_window() override {}
    bool present(Surface&, const std::vector<TRect>& areas) override {
        presented.insert(presented.end(), areas.begin(), areas.end());
        return true;
    }
    bool wait_event(InputEvent& event, int) override {
        if (queue.empty()) return false;
        event = queue.front();
        queue.pop_front();
        return true;
    }
    void wake() override {}
    std::uint64_t now_ms() override { return now; }
    void set_cursor(TCursor c) override { cursor = c; }
    TPoint window_position() override { return position; }
    bool move_window(int left, int top) override;
    void set_drag_area(std::function<bool(int, int)>) override {}
    void open_url(const std::string& url) override;
    void message_box(const std::string& title, const std::string& text) override;

    std::deque<InputEvent> queue;
    std::uint64_t now = 0;
    TCursor cursor = TCursor::crDefault;
    // Where the page moved the window's face from its centred place.
    TPoint position{0, 0};
    std::vector<TRect> presented;
};

}  // namespace ui::web
