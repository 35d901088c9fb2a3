// Start-up and shutdown against stand-in sound libraries that record their
// calls: each row names a library and the exact calls, with the window's
// place among them, that the program must make.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/startup.h"

namespace {

std::string FakeLibrary(const std::string& variant) {
    return std::string(FAKE_SOUND_DIR) + "/libfake_sound_" + variant + ".so";
}

// The calls the stand-in at `path` has recorded since last asked, or none
// if it was never loaded.
std::vector<std::string> TakeCalls(const std::string& path) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return {};
    using TakeLog = const char* (*)();
    const auto take = reinterpret_cast<TakeLog>(dlsym(library, "FakeSoundTakeLog"));
    std::vector<std::string> calls;
    std::istringstream lines(take != nullptr ? take() : "");
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    dlclose(library);
    return calls;
}

// Runs the program's start-up against `path`; the window step records
// itself as "window" among the library's calls.
struct Outcome {
    std::vector<std::string> events;
    std::vector<std::string> errors_shown;
    int result = -1;
};

Outcome RunWith(const std::string& path, const std::function<void()>& window = {}) {
    TakeCalls(path);  // forget anything an earlier test left behind
    Outcome run;
    app::StartupHooks hooks;
    hooks.run_window = [&] {
        for (std::string& call : TakeCalls(path)) run.events.push_back(std::move(call));
        run.events.push_back("window");
        if (window) window();
    };
    hooks.show_exception = [&](const ui::Exception& e) { run.errors_shown.push_back(e.what()); };
    run.result = app::RunInfoFile(path.c_str(), hooks);
    for (std::string& call : TakeCalls(path)) run.events.push_back(std::move(call));
    return run;
}

const std::vector<std::string> kWholeRun = {
    "FSOUND_GetVersion",        "FSOUND_Init(44100, 32, 2)", "FMUSIC_LoadSong(invkp3.it)",
    "FMUSIC_PlaySong(song)",    "window",                    "FMUSIC_FreeSong(song)",
    "FSOUND_Close",
};

struct StartupCase {
    const char* variant;
    std::vector<std::string> events;
};

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.variant; }

class StartupSequence : public testing::TestWithParam<StartupCase> {};

TEST_P(StartupSequence, MakesExactlyTheseCalls) {
    const StartupCase& c = GetParam();
    const Outcome run = RunWith(FakeLibrary(c.variant));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.events, c.events);
    EXPECT_TRUE(run.errors_shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, StartupSequence,
    testing::Values(
        StartupCase{"complete", kWholeRun},
        StartupCase{"version_exactly_3_4", kWholeRun},
        StartupCase{"version_3_39", {"FSOUND_GetVersion"}},
        StartupCase{"version_nan", {"FSOUND_GetVersion"}},
        // Only the low byte of FSOUND_Init's answer is the truth value.
        StartupCase{"init_low_byte_zero", {"FSOUND_GetVersion", "FSOUND_Init(44100, 32, 2)"}},
        StartupCase{"init_low_byte_negative", kWholeRun},
        // No music: the window still runs, and only the output is closed.
        StartupCase{"load_fails",
                    {"FSOUND_GetVersion", "FSOUND_Init(44100, 32, 2)", "FMUSIC_LoadSong(invkp3.it)", "window",
                     "FSOUND_Close"}},
        // A library short of any one call is as good as none: not even the
        // calls it does have are made.
        StartupCase{"lacks_FSOUND_GetVersion", {}}, StartupCase{"lacks_FSOUND_Init", {}},
        StartupCase{"lacks_FMUSIC_LoadSong", {}}, StartupCase{"lacks_FMUSIC_PlaySong", {}},
        StartupCase{"lacks_FMUSIC_FreeSong", {}}, StartupCase{"lacks_FSOUND_Close", {}}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.variant); });

TEST(Startup, WithoutTheLibraryTheWindowNeverRuns) {
    for (const char* name : {"/nonexistent/libfmod.so", "libno_such_sound_library.so"}) {
        SCOPED_TRACE(name);
        bool window_ran = false;
        app::StartupHooks hooks;
        hooks.run_window = [&] { window_ran = true; };
        hooks.show_exception = [&](const ui::Exception&) { ADD_FAILURE() << "nothing is shown"; };
        EXPECT_EQ(app::RunInfoFile(name, hooks), 0);
        EXPECT_FALSE(window_ran);
    }
}

TEST(Startup, AnErrorFromTheWindowIsShownAndNothingIsReleased) {
    const Outcome run = RunWith(FakeLibrary("complete"), [] { throw ui::Exception("Canvas does not allow drawing"); });
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.errors_shown, std::vector<std::string>{"Canvas does not allow drawing"});
    const std::vector<std::string> until_window(kWholeRun.begin(), kWholeRun.begin() + 5);
    EXPECT_EQ(run.events, until_window);
}

TEST(Startup, ErrorsOfOtherKindsAreNotCaught) {
    bool shown = false;
    app::StartupHooks hooks;
    hooks.run_window = [] { throw std::runtime_error("not ours"); };
    hooks.show_exception = [&](const ui::Exception&) { shown = true; };
    EXPECT_THROW(app::RunInfoFile(FakeLibrary("complete").c_str(), hooks), std::runtime_error);
    EXPECT_FALSE(shown);
    TakeCalls(FakeLibrary("complete"));
}

// The real library passes the same gate under SDL's disk audio driver.
TEST(Startup, TheRealLibraryOpensTheOutputAndRunsTheWindow) {
    const std::string output = testing::TempDir() + "startup_disk_audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    bool window_ran = false;
    app::StartupHooks hooks;
    hooks.run_window = [&] { window_ran = true; };
    EXPECT_EQ(app::RunInfoFile(REAL_SOUND_LIBRARY, hooks), 0);
    EXPECT_TRUE(window_ran);
    std::remove(output.c_str());
}

}  // namespace
