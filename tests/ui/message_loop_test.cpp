// How the message loop ends: a quit request wakes it whenever it comes, and
// however the loop is left the window goes while the form it shows exists.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "ui/application.h"
#include "ui/null_platform.h"
#include "ui/quit.h"

#if !defined(_WIN32)
#  include <unistd.h>
#endif

namespace {

// A form as the loop sees it: one that makes its application its owner.
class PlainForm : public ui::TForm {
public:
    explicit PlainForm(ui::TComponent*) { SetClientSize(40, 30); }
};

// A screen that waits as a real one does: nothing comes until woken.
// Taking the window down reads the form's pixels back, as the SDL backend
// does, so a window outliving its form reads freed memory.
class WaitingScreen : public ui::NullPlatform {
public:
    bool wait_event(ui::InputEvent& event, int timeout_ms) override {
        if (!queue.empty() || timeout_ms >= 0) return NullPlatform::wait_event(event, timeout_ms);
        if (before_wait) before_wait();
        std::unique_lock<std::mutex> lock(mutex_);
        waiting = true;
        woken_signal_.wait(lock, [&] { return woken_; });
        woken_ = false;
        event = ui::InputEvent{};
        event.kind = ui::InputEvent::Kind::Quit;
        return true;
    }
    void wake() override {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        woken_signal_.notify_all();
    }
    void destroy_window() override {
        if (last_surface) pixels_at_close = last_surface->pixel(0, 0);
        NullPlatform::destroy_window();
    }

    std::function<void()> before_wait;
    std::atomic<bool> waiting{false};
    std::uint32_t pixels_at_close = 0;

private:
    std::mutex mutex_;
    std::condition_variable woken_signal_;
    bool woken_ = false;
};

#if !defined(_WIN32)
struct Ending {
    const char* name;
    int signal;
    const char* when;  // "before": before the loop starts; "waiting": while it waits; "gap": after its last look, before it waits
};

class QuitRequest : public testing::TestWithParam<Ending> {};

// In a process of its own: a quit request is for the rest of the process.
TEST_P(QuitRequest, WakesTheLoopWhichTakesTheWindowDownWithoutClosingTheForm) {
    const Ending& e = GetParam();
    const auto child = [&] {
        std::signal(e.signal, SIG_DFL);
        ui::quit::prepare();
        WaitingScreen screen;
        ui::TApplication app(screen, "InfoFile");
        PlainForm* form = nullptr;
        app.CreateForm(form);
        const auto ask = [&] {
            ::kill(::getpid(), e.signal);
            while (!ui::quit::requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        std::thread sender;
        const std::string when = e.when;
        if (when == "before") ask();
        if (when == "gap") screen.before_wait = ask;
        if (when == "waiting") {
            sender = std::thread([&] {
                while (!screen.waiting.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ask();
            });
        }
        app.Run();
        if (sender.joinable()) sender.join();
        // The request ended the loop, not the window's own close.
        std::exit(!form->Closed() && !screen.window_open && screen.frames > 0 ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitRequest,
                         testing::Values(Ending{"term_before_the_loop", SIGTERM, "before"},
                                         Ending{"term_while_waiting", SIGTERM, "waiting"},
                                         Ending{"interrupt_while_waiting", SIGINT, "waiting"},
                                         Ending{"hangup_while_waiting", SIGHUP, "waiting"},
                                         Ending{"term_between_the_look_and_the_wait", SIGTERM, "gap"}),
                         [](const testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });
#endif

// A screen whose present or wait fails once the loop runs.
class FailingScreen : public WaitingScreen {
public:
    bool present(ui::Surface& surface, const std::vector<ui::TRect>& areas) override {
        WaitingScreen::present(surface, areas);
        if (fail_present && frames > 1) fail_present();
        return true;
    }
    bool wait_event(ui::InputEvent& event, int timeout_ms) override {
        if (fail_wait) fail_wait();
        return WaitingScreen::wait_event(event, timeout_ms);
    }
    std::function<void()> fail_present, fail_wait;
};

TEST(MessageLoop, AnErrorLeavingTheLoopTakesTheWindowDownFirst) {
    struct Case {
        const char* what;
        std::function<void(FailingScreen&)> arrange;
    };
    const Case cases[] = {
        {"a present fails", [](FailingScreen& s) { s.fail_present = [] { throw ui::Exception("cannot present"); }; }},
        {"the wait fails", [](FailingScreen& s) { s.fail_wait = [] { throw std::runtime_error("the wait failed"); }; }},
        {"out of memory", [](FailingScreen& s) { s.fail_present = [] { throw std::bad_alloc(); }; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingScreen screen;
        c.arrange(screen);
        {
            ui::TApplication app(screen, "InfoFile");
            PlainForm* form = nullptr;
            app.CreateForm(form);
            ui::InputEvent repaint;
            repaint.kind = ui::InputEvent::Kind::RepaintAll;
            screen.queue.push_back(repaint);
            EXPECT_ANY_THROW(app.Run());
            EXPECT_FALSE(screen.window_open) << "the window outlived the loop";
            EXPECT_NE(screen.pixels_at_close, 0u);
        }
    }
}

TEST(MessageLoop, AWindowShownButNeverRunGoesWithTheApplication) {
    WaitingScreen screen;
    {
        ui::TApplication app(screen, "InfoFile");
        PlainForm* form = nullptr;
        app.CreateForm(form);
        app.Show();
        ASSERT_TRUE(screen.window_open);
    }
    EXPECT_FALSE(screen.window_open);
    EXPECT_NE(screen.pixels_at_close, 0u);
}

}  // namespace
