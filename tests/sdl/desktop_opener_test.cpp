// The web link's opener: started with the address as its one argument and
// with the environment the user gave the program, not the one the program
// made for itself.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ui/sdl/desktop_opener.h"

namespace {

namespace fs = std::filesystem;

// Every child this process starts, counted as it is made.
std::atomic<int> forks{0};
[[maybe_unused]] const int counting = ::pthread_atfork(nullptr, [] { forks.fetch_add(1); }, nullptr);

class DesktopOpener : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("infofile-opener-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "bin");
        record_ = folder_ / "opened";
        // The stand-in says how it was called and what it was given.
        write_program(folder_ / "bin" / "xdg-open",
                      "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done;"
                      " echo \"XCOMPOSEFILE=${XCOMPOSEFILE-unset}\"; echo \"LD_PRELOAD=${LD_PRELOAD-unset}\";"
                      " echo \"X11=${SDL_VIDEO_X11_WMCLASS-unset}\"; echo \"WAYLAND=${SDL_VIDEO_WAYLAND_WMCLASS-unset}\"; } >" +
                          record_.string() + ".part && mv " + record_.string() + ".part " + record_.string() + "\n");
        if (const char* path = std::getenv("PATH")) path_ = path;
    }
    void TearDown() override {
        ::setenv("PATH", path_.c_str(), 1);
        fs::remove_all(folder_);
    }

    static void write_program(const fs::path& file, const std::string& text) {
        std::ofstream(file) << text;
        fs::permissions(file, fs::perms::owner_all);
    }

    // What the opener wrote, once it has (it runs on its own).
    std::string recorded() const {
        for (int i = 0; i < 500 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_, record_;
    std::string path_;
};

// The window's class is the program's own business too: the brochure's id
// for SDL to name the window by, and the user's own (or none) for what the
// opener starts. A class the user set for the program is kept.
TEST_F(DesktopOpener, GetsTheAddressAloneAndTheUsersEnvironment) {
    ::unsetenv("XCOMPOSEFILE");
    ::setenv("LD_PRELOAD", "", 1);
    ::unsetenv("SDL_VIDEO_X11_WMCLASS");
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", "users-own", 1);
    ui::sdl::skip_compose_table();
    ASSERT_STREQ(std::getenv("XCOMPOSEFILE"), "/dev/null") << "the program's own input method reads no table";
    ui::sdl::skip_compose_table();  // a second call changes nothing
    ui::sdl::name_window_class("");  // no id: SDL's own choice
    EXPECT_EQ(std::getenv("SDL_VIDEO_X11_WMCLASS"), nullptr);
    ui::sdl::name_window_class("faro-pixel-2027");
    EXPECT_STREQ(std::getenv("SDL_VIDEO_X11_WMCLASS"), "faro-pixel-2027");
    EXPECT_STREQ(std::getenv("SDL_VIDEO_WAYLAND_WMCLASS"), "users-own") << "the user's own class is kept";

    ::setenv("PATH", ((folder_ / "bin").string() + ":" + path_).c_str(), 1);
    const std::string address = "https://www.example.org/a b;$(touch pwned)'\"";
    ASSERT_TRUE(ui::sdl::open_with_desktop(address));
    EXPECT_EQ(recorded(), "1\n" + address + "\nXCOMPOSEFILE=unset\nLD_PRELOAD=unset\nX11=unset\nWAYLAND=users-own\n");
    EXPECT_STREQ(std::getenv("XCOMPOSEFILE"), "/dev/null");
    EXPECT_STREQ(std::getenv("SDL_VIDEO_X11_WMCLASS"), "faro-pixel-2027");
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("SDL_VIDEO_X11_WMCLASS");
    ::unsetenv("SDL_VIDEO_WAYLAND_WMCLASS");
}

// Only absolute PATH entries are searched: an empty one stands for the
// current folder and a relative one for a folder below it, and an opener
// left there is not run. A folder or a file that may not be run, named like
// the opener, is passed over for the real one further on. No opener at all
// is a failure to report.
TEST_F(DesktopOpener, IsLookedForOnlyAsARunnableFileInAbsoluteFolders) {
    const fs::path planted = folder_ / "planted";
    write_program(folder_ / "xdg-open", "#!/bin/sh\ntouch " + planted.string() + "\n");
    fs::create_directories(folder_ / "sub");
    write_program(folder_ / "sub" / "xdg-open", "#!/bin/sh\ntouch " + planted.string() + "\n");
    fs::create_directories(folder_ / "a-folder" / "xdg-open");
    fs::create_directories(folder_ / "not-runnable");
    std::ofstream(folder_ / "not-runnable" / "xdg-open") << "#!/bin/sh\n";
    fs::permissions(folder_ / "not-runnable" / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);
    // The stand-in itself needs the system's tools (mv) further on.
    const std::string real = (folder_ / "bin").string() + ":" + path_;

    struct Case {
        std::string path;
        bool opens;
    };
    const Case cases[] = {
        {":/nonexistent::", false},
        {".", false},
        {"./", false},
        {"sub", false},
        {"sub:.", false},
        {(folder_ / "a-folder").string() + ":" + real, true},
        {(folder_ / "not-runnable").string() + ":" + real, true},
        {(folder_ / "a-folder").string() + ":" + (folder_ / "not-runnable").string(), false},
    };
    const fs::path before = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE("PATH=" + c.path);
        fs::remove(record_);
        fs::current_path(folder_);
        ::setenv("PATH", c.path.c_str(), 1);
        const int forks_before = forks.load();
        const bool opened = ui::sdl::open_with_desktop("https://www.example.org");
        fs::current_path(before);
        // Started, the planted opener would have made this true.
        EXPECT_EQ(opened, c.opens);
        // Nothing started at all, so nothing can run later either.
        if (!c.opens) {
            EXPECT_EQ(forks.load(), forks_before) << "something was started";
        }
        if (c.opens) {
            EXPECT_NE(recorded(), "") << "the opener further on PATH ran";
        }
    }
}

}  // namespace
