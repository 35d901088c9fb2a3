// A platform without a screen: records what the widget layer asks of it and
// replays scripted input. Used by tests and by anything that renders offscreen.
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "ui/platform.h"

namespace ui {

class NullPlatform : public Platform {
public:
    void create_window(const WindowSpec& spec) override {
        spec_ = spec;
        window_open = true;
    }
    void destroy_window() override { window_open = false; }
    bool present(Surface& surface, const std::vector<TRect>& areas) override {
        last_surface = &surface;
        presented.insert(presented.end(), areas.begin(), areas.end());
        ++frames;
        return true;
    }
    bool wait_event(InputEvent& event, int timeout_ms) override {
        if (!queue.empty()) {
            event = queue.front();
            queue.pop_front();
            return true;
        }
        if (woken.exchange(false) || timeout_ms < 0) {
            // Nothing will ever come: the program is told to end, which is
            // not the window closing (a test that wants the window closed
            // must close it).
            event = InputEvent{};
            event.kind = InputEvent::Kind::Quit;
            ended_idle = timeout_ms < 0;
            return true;
        }
        now += static_cast<std::uint64_t>(timeout_ms);
        return false;
    }
    void wake() override { woken.store(true); }
    std::uint64_t now_ms() override { return now; }
    void set_cursor(TCursor c) override { cursor = c; }
    TPoint window_position() override { return position; }
    bool move_window(int left, int top) override {
        position = {left, top};
        ++moves;
        return true;
    }
    void set_drag_area(std::function<bool(int, int)> f) override { drag_area = std::move(f); }
    void open_url(const std::string& url) override { opened.push_back(url); }
    void message_box(const std::string& title, const std::string& text) override {
        boxes.push_back(title + ": " + text);
    }
    const WindowSpec& spec() const { return spec_; }

    std::deque<InputEvent> queue;
    std::atomic<bool> woken{false};
    bool ended_idle = false;  // the loop ended because nothing was left to do
    std::uint64_t now = 0;
    TCursor cursor = TCursor::crDefault;
    TPoint position{100, 100};
    int moves = 0;
    bool window_open = false;
    int frames = 0;
    const Surface* last_surface = nullptr;  // what was last put on the "screen"
    std::vector<TRect> presented;
    std::vector<std::string> opened;
    std::vector<std::string> boxes;
    std::function<bool(int, int)> drag_area;

private:
    WindowSpec spec_;
};

}  // namespace ui
