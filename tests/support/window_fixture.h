// The real brochure window on a screenless platform, with helpers that feed
// it input as the desktop would and read back what it shows.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"

namespace testing_support {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TInfofileForm>(nullptr);
        form->AttachPlatform(&platform);
        form->PaintAll();
    }

    // Window coordinates of a control's centre.
    static ui::TPoint centre(const ui::TControl* c) {
        const ui::TRect r = c->FormRect();
        return {r.Left + r.Width() / 2, r.Top + r.Height() / 2};
    }
    void send(ui::InputEvent::Kind kind, int x = 0, int y = 0, ui::TMouseButton b = ui::TMouseButton::mbLeft) {
        ui::InputEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = b;
        form->HandleInput(e);
    }
    void move(int x, int y) { send(ui::InputEvent::Kind::MouseMove, x, y); }
    void move(ui::TPoint p) { move(p.X, p.Y); }
    void down(ui::TPoint p, ui::TMouseButton b = ui::TMouseButton::mbLeft) { send(ui::InputEvent::Kind::MouseDown, p.X, p.Y, b); }
    void up(ui::TPoint p, ui::TMouseButton b = ui::TMouseButton::mbLeft) { send(ui::InputEvent::Kind::MouseUp, p.X, p.Y, b); }
    void click(ui::TPoint p) {
        move(p);
        down(p);
        up(p);
    }
    void key(ui::InputEvent::Kind kind, int code) {
        ui::InputEvent e;
        e.kind = kind;
        e.key = code;
        form->HandleInput(e);
    }
    void wait(int ms) {
        now += static_cast<std::uint64_t>(ms);
        form->AdvanceTime(now);
    }
    // What the window shows right now.
    ui::Pixels frame() {
        form->Update();
        return form->GetSurface().to_pixels();
    }

    ui::NullPlatform platform;
    std::unique_ptr<TInfofileForm> form;
    std::uint64_t now = 0;
};

}  // namespace testing_support
