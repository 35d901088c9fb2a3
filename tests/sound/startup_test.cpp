// Start-up and shutdown against stand-in sound libraries that record their
// calls: each row names a library and the exact calls, with the window's
// place among them, that the program must make.
#include <gtest/gtest.h>
#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <elf.h>
#  include <link.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "sound/sound_api.h"
#include "ui/quit.h"
#if !defined(_WIN32)
#  include "ui/library_file.h"
#endif

#if !defined(_WIN32)
#  include <csignal>

#  include <fcntl.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
constexpr const char* kLibrarySuffix = ".dll";
constexpr const char* kMissingLibraries[] = {"Z:\\nonexistent\\fmod.dll", "no_such_sound_library.dll"};
void set_environment(const char* name, const char* value) { _putenv_s(name, value); }
#else
constexpr const char* kLibrarySuffix = ".so";
constexpr const char* kMissingLibraries[] = {"/nonexistent/libfmod.so", "libno_such_sound_library.so"};
void set_environment(const char* name, const char* value) { setenv(name, value, 1); }
#endif

#if !defined(_WIN32)
// This program's own machine, from its own ELF header.
extern "C" const ElfW(Ehdr) __ehdr_start;
std::uint16_t OwnMachine() { return __ehdr_start.e_machine; }
#endif

std::string fake_library(const std::string& variant) {
    return std::string(FAKE_SOUND_DIR) + "/libfake_sound_" + variant + kLibrarySuffix;
}

using TakeLog = const char* (*)();

// The calls the stand-in at `path` has recorded since last asked, or none
// if it was never loaded.
std::vector<std::string> take_calls(const std::string& path) {
#if defined(_WIN32)
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    HMODULE library = length > 0 && length < MAX_PATH ? GetModuleHandleA(full) : nullptr;  // never loads
    if (library == nullptr) return {};
    const auto take = reinterpret_cast<TakeLog>(reinterpret_cast<void*>(GetProcAddress(library, "FakeSoundTakeLog")));
#else
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return {};
    const auto take = reinterpret_cast<TakeLog>(dlsym(library, "FakeSoundTakeLog"));
#endif
    std::vector<std::string> calls;
    std::istringstream lines(take != nullptr ? take() : "");
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
#if !defined(_WIN32)
    dlclose(library);
#endif
    return calls;
}

// Runs the program's start-up against `path`, noting which of the
// library's calls came before the display had opened, before the window
// started and after it ended.
struct Outcome {
    std::vector<std::string> calls;  // every call, in order
    std::vector<std::string> calls_before_display;
    std::vector<std::string> calls_before_shown;  // as the first frame shows
    std::vector<std::string> calls_before_window;
    std::vector<std::string> calls_after_window;
    bool built = false;
    bool display_opened = false;
    bool shown = false;  // the window was asked to show
    bool window_ran = false;
    std::vector<std::string> errors_shown;
    int result = -1;
};

struct Steps {
    std::function<void()> build, display, window, show;
    // What the built window names as its music; null: the brochure's usual one.
    const char* music = "invkp3.it";
};

Outcome run_with(const std::string& path, const Steps& steps = {}) {
    take_calls(path);  // forget anything an earlier test left behind
    Outcome run;
    const auto collect_calls = [&] {
        for (std::string& call : take_calls(path)) run.calls.push_back(std::move(call));
    };
    app::StartupHooks hooks;
    hooks.build_window = [&] {
        run.built = true;
        if (steps.build) steps.build();
    };
    hooks.open_display = [&] {
        run.display_opened = true;
        // Slow, as a real display is: the output must still wait for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        collect_calls();
        run.calls_before_display = run.calls;
        if (steps.display) steps.display();
    };
    hooks.show_window = [&] {
        run.shown = true;
        collect_calls();
        run.calls_before_shown = run.calls;
        if (steps.show) steps.show();
    };
    hooks.run_window = [&] {
        run.window_ran = true;
        collect_calls();
        run.calls_before_window = run.calls;
        if (steps.window) steps.window();
        collect_calls();  // the music may still have been starting while the window ran
    };
    hooks.show_exception = [&](const ui::Exception& e) { run.errors_shown.push_back(e.what()); };
    hooks.music_file = [&] { return std::string(steps.music); };
    run.result = app::run_infofile(path.c_str(), hooks);
    run.calls_after_window = take_calls(path);
    run.calls.insert(run.calls.end(), run.calls_after_window.begin(), run.calls_after_window.end());
    return run;
}

const std::string kInit = "FSOUND_Init(44100, 32, 2)";
const std::vector<std::string> kWholeRun = {
    "FSOUND_GetVersion",     kInit, "FMUSIC_LoadSong(invkp3.it)", "FMUSIC_PlaySong(song)",
    "FMUSIC_FreeSong(song)", "FSOUND_Close",
};

struct StartupCase {
    const char* variant;
    std::vector<std::string> calls;
    bool window;
};

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.variant; }

class StartupSequence : public testing::TestWithParam<StartupCase> {};

// The window is built and the display opens while the library starts,
// whatever becomes of it; the output is asked to open only once the display
// has (both start SDL, one part at a time), the window shows only once the
// output is open, the music starts loading once the first frame has shown,
// and the music is freed and the output closed once the window is gone.
TEST_P(StartupSequence, MakesExactlyTheseCalls) {
    const StartupCase& c = GetParam();
    const Outcome run = run_with(fake_library(c.variant));
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_TRUE(run.built);
    EXPECT_TRUE(run.display_opened);
    EXPECT_EQ(run.window_ran, c.window);
    EXPECT_TRUE(run.errors_shown.empty());
    EXPECT_EQ(std::count(run.calls_before_display.begin(), run.calls_before_display.end(), kInit), 0)
        << "the output was asked to open before the display had opened";
    if (!c.window || run.calls != c.calls) return;

    const auto init = std::find(c.calls.begin(), c.calls.end(), kInit);
    ASSERT_NE(init, c.calls.end());
    const std::size_t until_init = static_cast<std::size_t>(init - c.calls.begin()) + 1;
    const std::vector<std::string> until_output(c.calls.begin(), init + 1);
    EXPECT_EQ(run.calls_before_shown, until_output) << "the music must wait for the first frame, the window for the output";
    ASSERT_GE(run.calls_before_window.size(), until_init);
    EXPECT_TRUE(std::equal(run.calls_before_window.begin(), run.calls_before_window.end(), c.calls.begin()));
    std::vector<std::string> releases;
    for (const std::string& call : c.calls)
        if (call.starts_with("FMUSIC_FreeSong") || call == "FSOUND_Close") releases.push_back(call);
    ASSERT_GE(run.calls_after_window.size(), releases.size()) << "released while the window ran";
    EXPECT_TRUE(std::equal(releases.rbegin(), releases.rend(), run.calls_after_window.rbegin()));
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, StartupSequence,
    testing::Values(
        StartupCase{"complete", kWholeRun, true},
        StartupCase{"version_exactly_3_4", kWholeRun, true},
        StartupCase{"version_3_39", {"FSOUND_GetVersion"}, false},
        StartupCase{"version_nan", {"FSOUND_GetVersion"}, false},
        // Only the low byte of FSOUND_Init's answer is the truth value.
        StartupCase{"init_low_byte_zero", {"FSOUND_GetVersion", kInit}, false},
        StartupCase{"init_low_byte_negative", kWholeRun, true},
        // An output slow to open holds the window back, however long it takes.
        StartupCase{"init_slow", kWholeRun, true},
        StartupCase{"init_slow_fails", {"FSOUND_GetVersion", kInit}, false},
        // No music: the window still runs, and only the output is closed.
        StartupCase{"load_fails",
                    {"FSOUND_GetVersion", kInit, "FMUSIC_LoadSong(invkp3.it)", "FSOUND_Close"}, true},
        // A library short of any one call is as good as none: not even the
        // calls it does have are made.
        StartupCase{"lacks_FSOUND_GetVersion", {}, false}, StartupCase{"lacks_FSOUND_Init", {}, false},
        StartupCase{"lacks_FMUSIC_LoadSong", {}, false}, StartupCase{"lacks_FMUSIC_PlaySong", {}, false},
        StartupCase{"lacks_FMUSIC_FreeSong", {}, false}, StartupCase{"lacks_FSOUND_Close", {}, false}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.variant); });

// Building the window, opening the display or showing the window fails: with sound that is an
// error like any other, shown once the music has started (building's
// first, as it would have come first), and then the music is freed and the
// output closed as after any run; without sound the program ends as
// quietly as if neither had begun.
TEST(Startup, AnErrorBeforeTheWindowIsShownOnlyWhenThereIsSound) {
    const std::string bad_picture = "picture 'fondo.jpg': premature end of data";
    const std::string no_display = "there is no display to show the window on";
    const auto fails = [](const std::string& message) { return [message] { throw ui::Exception(message); }; };
    const std::vector<std::string> music_started = kWholeRun;
    struct Case {
        const char* what;
        const char* variant;
        Steps steps;
        std::vector<std::string> calls;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"building fails", "complete", {fails(bad_picture), {}, {}, {}}, music_started, {bad_picture}},
        {"the display does not open", "complete", {{}, fails(no_display), {}, {}}, music_started, {no_display}},
        {"both", "complete", {fails(bad_picture), fails(no_display), {}, {}}, music_started, {bad_picture}},
        {"the window does not show", "complete", {{}, {}, {}, fails(no_display)}, music_started, {no_display}},
        {"building fails, no output", "init_slow_fails", {fails(bad_picture), {}, {}, {}},
         {"FSOUND_GetVersion", kInit}, {}},
        {"building fails, no library", "lacks_FSOUND_Close", {fails(bad_picture), {}, {}, {}}, {}, {}},
        // No brochure could be read, so none names its music: nothing is
        // loaded, and the output closes as after any run.
        {"building fails, no music named", "complete", {fails(bad_picture), {}, {}, {}, ""},
         {"FSOUND_GetVersion", kInit, "FSOUND_Close"}, {bad_picture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = run_with(fake_library(c.variant), c.steps);
        EXPECT_EQ(run.result, 0);
        // Only the box shows, not the window whose building failed.
        EXPECT_EQ(run.shown, c.steps.show != nullptr) << "the window was shown";
        EXPECT_FALSE(run.window_ran);
        EXPECT_EQ(run.calls, c.calls);
        EXPECT_EQ(run.errors_shown, c.shown);
    }
}

TEST(Startup, WithoutTheLibraryTheWindowNeverRuns) {
    for (const char* name : kMissingLibraries) {
        SCOPED_TRACE(name);
        bool window_ran = false;
        app::StartupHooks hooks;
        hooks.run_window = [&] { window_ran = true; };
        hooks.show_exception = [&](const ui::Exception&) { ADD_FAILURE() << "nothing is shown"; };
        EXPECT_EQ(app::run_infofile(name, hooks), 0);
        EXPECT_FALSE(window_ran);
    }
}

#if !defined(_WIN32)
// Damaged copies of the real library. The loader maps a library's segments
// as its headers describe them; handed a file shorter than that, it dies of
// SIGBUS, so each of these must be turned away before it gets there.
struct DamagedLibrary {
    const char* name;
    std::function<void(std::string&)> damage;  // applied to the real library's bytes
};

void PrintTo(const DamagedLibrary& c, std::ostream* os) { *os << c.name; }

class DamagedSoundLibrary : public testing::TestWithParam<DamagedLibrary> {};

TEST_P(DamagedSoundLibrary, EndsQuietlyWithoutLoadingIt) {
    std::ifstream in(REAL_SOUND_LIBRARY, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 16384u);
    GetParam().damage(bytes);
    const std::string path = testing::TempDir() + "damaged_" + GetParam().name + "_libfmod.so";
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    bool window_ran = false;
    app::StartupHooks hooks;
    hooks.run_window = [&] { window_ran = true; };
    hooks.show_exception = [&](const ui::Exception&) { ADD_FAILURE() << "nothing is shown"; };
    EXPECT_EQ(app::run_infofile(path.c_str(), hooks), 0);
    EXPECT_FALSE(window_ran);
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the damaged file was loaded";
    std::remove(path.c_str());
}

// The file loaded is the file checked. FakeVersion tells the two stand-ins
// apart: the complete one answers 3.7, the other 3.39.
float FakeVersion(void* library) {
    const auto version = reinterpret_cast<FSOUND_GetVersion_fn>(dlsym(library, "FSOUND_GetVersion"));
    return version != nullptr ? version() : 0.0f;
}

void copy_file(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
}

std::string loaded_name(void* library) {
    link_map* map = nullptr;
    return dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr ? map->l_name : "";
}

// Another file put in the checked one's place (renamed over it) between the
// check and the load is not the one loaded.
TEST(LibraryFile, LoadsTheFileItCheckedNotOnePutInItsPlace) {
    const std::string path = testing::TempDir() + "swapped_libfmod.so";
    copy_file(fake_library("complete"), path);
    ui::LibraryFile file(path);
    ASSERT_EQ(file.unfit(), "");
    copy_file(fake_library("version_3_39"), path + ".new");
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);

    std::string why;
    void* library = file.load(RTLD_NOW | RTLD_LOCAL, why);
    ASSERT_NE(library, nullptr) << why;
    EXPECT_FLOAT_EQ(FakeVersion(library), 3.7f);
    dlclose(library);
    std::remove(path.c_str());
}

// The loader knows a library loaded through a descriptor by the
// descriptor's name, and hands back whatever it still holds under that
// name: a library kept loaded after its file was closed must not come back
// for the next file that gets the same number.
TEST(LibraryFile, ANameAnEarlierLibraryStillHoldsIsNotReused) {
    // Copies: files no other test has loaded.
    const std::string first = testing::TempDir() + "first_libfmod.so";
    const std::string second = testing::TempDir() + "second_libfmod.so";
    copy_file(fake_library("complete"), first);
    copy_file(fake_library("version_3_39"), second);
    std::string why;
    std::string earlier_name;
    void* earlier = nullptr;
    {
        ui::LibraryFile file(first);
        earlier = file.load(RTLD_NOW | RTLD_LOCAL, why);
        ASSERT_NE(earlier, nullptr) << why;
        earlier_name = loaded_name(earlier);
    }
    // The number is free again, and the next file gets it.
    const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ("/proc/self/fd/" + std::to_string(next), earlier_name);
    ::close(next);

    ui::LibraryFile file(second);
    void* library = file.load(RTLD_NOW | RTLD_LOCAL, why);
    ASSERT_NE(library, nullptr) << why;
    EXPECT_FLOAT_EQ(FakeVersion(library), 3.39f);
    EXPECT_NE(library, earlier);
    dlclose(library);
    dlclose(earlier);
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// The loader's cache, as this system's ldconfig writes it, names a library
// in a folder nothing else names; a file that is no such cache names none.
TEST(LibraryFile, TheLoadersCacheSaysWhereALibraryIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "ldconfig builds a cache for another root only as root";
    const std::string root = testing::TempDir() + "loader_root";
    const std::string cache = root + "/etc/ld.so.cache";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/etc");
    std::filesystem::create_directories(root + "/opt/moved");
    copy_file(REAL_SOUND_LIBRARY, root + "/opt/moved/libfmod.so");
    std::ofstream(root + "/etc/ld.so.conf") << "/opt/moved\n";
    ASSERT_EQ(std::system(("PATH=$PATH:/usr/sbin:/sbin ldconfig -X -i -r " + root).c_str()), 0);

    EXPECT_EQ(ui::cached_library_paths(cache, "libfmod.so"), std::vector<std::string>{"/opt/moved/libfmod.so"});
    EXPECT_EQ(ui::cached_library_paths(cache, "libfmod.so.1"), std::vector<std::string>{});

    std::ifstream in(cache, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string damaged = root + "/damaged.cache";
    // Cut inside its header, or inside its one entry; not a cache at all.
    for (const std::string& bytes : {whole.substr(0, 40), whole.substr(0, 60), std::string("text\n"), std::string()}) {
        std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(ui::cached_library_paths(damaged, "libfmod.so"), std::vector<std::string>{}) << bytes.size();
    }
    EXPECT_EQ(ui::cached_library_paths(root + "/none", "libfmod.so"), std::vector<std::string>{});
    std::filesystem::remove_all(root);
}

void cut_to(std::string& bytes, std::size_t size) { bytes.resize(size); }

// Where the file's loadable bytes end: past that come only sections the
// loader never maps (debugging information, in a build that has it), so a
// cut there would still leave a whole library.
std::size_t loaded_end(const std::string& bytes) {
    ElfW(Ehdr) header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::size_t end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD) end = std::max<std::size_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSoundLibrary,
    testing::Values(
        DamagedLibrary{"cut_to_1k", [](std::string& b) { cut_to(b, 1024); }},
        DamagedLibrary{"cut_to_4k", [](std::string& b) { cut_to(b, 4096); }},
        DamagedLibrary{"cut_to_8k", [](std::string& b) { cut_to(b, 8192); }},
        DamagedLibrary{"cut_halfway_through_what_is_loaded", [](std::string& b) { cut_to(b, loaded_end(b) / 2); }},
        DamagedLibrary{"cut_just_before_the_end_of_what_is_loaded", [](std::string& b) { cut_to(b, loaded_end(b) - 1); }},
        DamagedLibrary{"cut_inside_its_header", [](std::string& b) { cut_to(b, 40); }},
        DamagedLibrary{"empty", [](std::string& b) { b.clear(); }},
        DamagedLibrary{"text", [](std::string& b) { b = "not a library\n"; }},
        // Another machine's library, which this loader would refuse anyway,
        // but only after mapping what the headers (read the wrong way) say.
        DamagedLibrary{"other_word_size", [](std::string& b) { b[EI_CLASS] = ELFCLASS32; }},
        DamagedLibrary{"other_byte_order", [](std::string& b) { b[EI_DATA] = ELFDATA2MSB; }},
        DamagedLibrary{"other_machine",
                       [](std::string& b) {
                           const std::uint16_t machine = OwnMachine() == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
                           std::memcpy(&b[offsetof(ElfW(Ehdr), e_machine)], &machine, sizeof machine);
                       }},
        DamagedLibrary{"program_headers_past_the_end",
                       [](std::string& b) {
                           const ElfW(Off) far = b.size();
                           std::memcpy(&b[offsetof(ElfW(Ehdr), e_phoff)], &far, sizeof far);
                       }}),
    [](const testing::TestParamInfo<DamagedLibrary>& info) { return std::string(info.param.name); });
#endif

// An error of any type, ours or the library's, from any step: its message
// is shown, then comes the normal shutdown.
TEST(Startup, AnErrorOfAnyKindIsShownThenTheMusicIsFreedAndTheOutputClosed) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        std::string shown;
    };
    const Case cases[] = {
        {"ours", [] { throw ui::Exception("Canvas does not allow drawing"); }, "Canvas does not allow drawing"},
        {"out of memory", [] { throw std::bad_alloc(); }, "there is not enough memory"},
        {"no thread to spare",
         [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
         std::string("the system refused: ") +
             std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)).what()},
        {"a library's", [] { throw std::runtime_error("not ours"); }, "not ours"},
        {"not even an exception", [] { throw 7; }, "an unknown error"},
    };
    for (const Case& c : cases) {
        for (const char* step : {"build", "window"}) {
            SCOPED_TRACE(std::string(c.what) + " from " + step);
            Steps steps;
            (std::string(step) == "build" ? steps.build : steps.window) = c.fail;
            const Outcome run = run_with(fake_library("complete"), steps);
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(run.errors_shown, std::vector<std::string>{c.shown});
            EXPECT_EQ(run.calls, kWholeRun);
        }
    }
}

#if !defined(_WIN32)
// The whole ending, in a child process of its own each time (a quit request
// is for the rest of the process): an ending signal at each step of the
// start and the run, and a step that never returns. The library writes its
// calls, and the hooks their own steps, to one file.
struct QuitCase {
    const char* name;
    const char* step;  // where the signal comes
    int signal;  // 0: no signal, the box's child finds the display gone
    bool stuck;  // that step then never returns
    std::vector<std::string> after;  // what the log holds before the signal comes
    std::vector<std::string> log;
    const char* library = "complete";  // the stand-in's variant
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class QuitRequest : public testing::TestWithParam<QuitCase> {};

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Waits for the other threads' steps to be written down.
void wait_for_lines(const std::string& path, const std::vector<std::string>& lines) {
    for (;;) {
        const std::vector<std::string> got = read_lines(path);
        if (std::all_of(lines.begin(), lines.end(),
                        [&](const std::string& l) { return std::find(got.begin(), got.end(), l) != got.end(); }))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Ended (a zombie that nobody reaped has ended too).
bool process_alive(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("State:")) return line.find('Z') == std::string::npos;
    return false;
}

void note(const std::string& path, const std::string& line) {
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

TEST_P(QuitRequest, EndsInTheNormalShutdownWithExitCodeZero) {
    const QuitCase& c = GetParam();
    const std::string log = testing::TempDir() + "quit_request_" + c.name + ".log";
    const std::string box_log = log + ".box";
    std::remove(log.c_str());
    std::remove(box_log.c_str());
    const std::string library = fake_library(c.library);
    // The window ends on its own (its quit button), with no request made.
    const bool ends_on_its_own = c.step == std::string_view("leave") || c.step == std::string_view("exit");
    const auto child = [&] {
        setenv("FAKE_SOUND_LOG", log.c_str(), 1);
        // Whoever started the tests may have ignored a hang-up for them.
        if (c.signal != 0) std::signal(c.signal, SIG_DFL);
        ui::quit::prepare();
        const auto at = [&](const char* step) {
            return [&, step] {
                if (std::string(step) != c.step) {
                    note(log, step);
                    return;
                }
                wait_for_lines(log, c.after);
                note(log, step);
                ::kill(::getpid(), c.signal);
                // The signal is taken on another thread, in its own time.
                while (!ui::quit::requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (c.stuck) {
                    for (;;) ::pause();
                }
            };
        };
        app::StartupHooks hooks;
        hooks.build_window = at("build");
        hooks.open_display = at("display");
        hooks.show_window = at("show");
        hooks.music_file = [] { return std::string("invkp3.it"); };
        hooks.run_window = [&] {
            at("run")();
            // A loop: it ends once asked to.
            while (!ui::quit::requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        hooks.show_exception = [&](const ui::Exception& e) {
            // A box knows nothing of quit requests.
            ui::quit::Blocked waiting;
            wait_for_lines(log, c.after);
            // Opening the display for the box: inside SDL's start, for ever.
            std::unique_lock<std::timed_mutex> inside_sdl(ui::quit::subsystems(), std::defer_lock);
            if (c.step == std::string_view("box_inside_sdl")) inside_sdl.lock();
            note(log, std::string("box: ") + e.what());
            if (c.signal != 0) {
                ::kill(::getpid(), c.signal);
                for (;;) ::pause();
            }
            // SDL's box on X11: a child of its own, waited for. The display
            // goes while it is up, and the child is the one that finds it.
            const pid_t box = ::fork();
            if (box == 0) ui::quit::stranded();
            note(box_log, std::to_string(box));
            for (;;) {
                if (::waitpid(box, nullptr, 0) == box) break;
            }
            note(log, "the box returned");
        };
        if (std::string_view(c.step).starts_with("box")) hooks.run_window = [] { throw ui::Exception("a handler failed"); };
        if (ends_on_its_own) {
            hooks.run_window = [&] {
                wait_for_lines(log, c.after);
                note(log, "run");
            };
        }
        const int result = app::run_infofile(library.c_str(), hooks);
        ui::quit::done();
        if (c.step == std::string_view("exit")) {
            // Main has returned, and what runs on the way out never ends.
            note(log, "exit");
            ::kill(::getpid(), c.signal);
            for (;;) ::pause();
        }
        std::exit(result);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    std::vector<std::string> got = read_lines(log);
    // Building, the display and the library's start run side by side until
    // the window shows: their order is tested elsewhere.
    std::vector<std::string> expected = c.log;
    const auto sorted_head = [](std::vector<std::string>& lines) {
        const auto end = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l == "show" || l.starts_with("box") || l == "FSOUND_Close";
        });
        std::sort(lines.begin(), end);
    };
    sorted_head(got);
    sorted_head(expected);
    EXPECT_EQ(got, expected);
    // Nothing of the program is left behind: the box's child went with it.
    for (const std::string& line : read_lines(box_log)) {
        const pid_t box = std::stoi(line);
        bool gone = false;
        for (int i = 0; i < 10000 && !gone; ++i) {
            gone = !process_alive(box);
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(gone) << "the box's child " << box << " outlived the program";
    }
    std::remove(log.c_str());
    std::remove(box_log.c_str());
}

const std::vector<std::string> kOpened = {"FSOUND_GetVersion", "build", "display", kInit};
std::vector<std::string> then(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, QuitRequest,
    testing::Values(
        // Before the output opens: nothing to close, nothing shown.
        QuitCase{"term_while_the_display_opens", "display", SIGTERM, false, {"FSOUND_GetVersion", "build"},
                 {"FSOUND_GetVersion", "build", "display"}},
        QuitCase{"term_while_building", "build", SIGTERM, false, {kInit},
                 {"FSOUND_GetVersion", "display", kInit, "build", "FSOUND_Close"}},
        QuitCase{"hangup_while_showing", "show", SIGHUP, false, {}, then(kOpened, {"show", "FSOUND_Close"})},
        QuitCase{"interrupt_while_running", "run", SIGINT, false, {"FMUSIC_PlaySong(song)"},
                 then(kOpened, {"show", "FMUSIC_LoadSong(invkp3.it)", "FMUSIC_PlaySong(song)", "run",
                                "FMUSIC_FreeSong(song)", "FSOUND_Close"})},
        // A step that never returns: the watcher carries the shutdown out.
        QuitCase{"term_while_the_display_never_opens", "display", SIGTERM, true, {"FSOUND_GetVersion", "build"},
                 {"FSOUND_GetVersion", "build", "display"}},
        QuitCase{"term_while_building_never_ends", "build", SIGTERM, true, {kInit},
                 {"FSOUND_GetVersion", "display", kInit, "build", "FSOUND_Close"}},
        QuitCase{"term_while_showing_never_ends", "show", SIGTERM, true, {}, then(kOpened, {"show", "FSOUND_Close"})},
        // An error box while the music plays: the music is freed all the same.
        QuitCase{"term_while_an_error_box_is_up", "box", SIGTERM, false, {"FMUSIC_PlaySong(song)"},
                 then(kOpened, {"show", "FMUSIC_LoadSong(invkp3.it)", "FMUSIC_PlaySong(song)",
                                "box: a handler failed", "FMUSIC_FreeSong(song)", "FSOUND_Close"})},
        // The display lost while the box is up, found by the box's child
        // (it inherits Xlib's handler): the parent, waiting for the child,
        // ends all the same, and takes the child with it.
        QuitCase{"display_lost_in_the_error_box", "box_child", 0, false, {"FMUSIC_PlaySong(song)"},
                 then(kOpened, {"show", "FMUSIC_LoadSong(invkp3.it)", "FMUSIC_PlaySong(song)",
                                "box: a handler failed", "FMUSIC_FreeSong(song)", "FSOUND_Close"})},
        // The main thread inside SDL's start (opening the display for the
        // box) when the request comes: the watcher leaves SDL alone, and
        // the process's end closes the output.
        QuitCase{"term_while_the_box_opens_the_display", "box_inside_sdl", SIGTERM, false, {"FMUSIC_PlaySong(song)"},
                 then(kOpened, {"show", "FMUSIC_LoadSong(invkp3.it)", "FMUSIC_PlaySong(song)",
                                "box: a handler failed"})},
        // Closing the output never returns (SDL's close waiting for a mixing
        // thread stuck in the audio backend): the shutdown's bound ends the
        // program with 0, whoever runs the shutdown, and a request after
        // main has returned still ends it.
        QuitCase{"term_while_an_error_box_is_up_and_the_output_never_closes", "box", SIGTERM, false,
                 {"FMUSIC_PlaySong(song)"},
                 then(kOpened, {"show", "FMUSIC_LoadSong(invkp3.it)", "FMUSIC_PlaySong(song)",
                                "box: a handler failed", "FMUSIC_FreeSong(song)", "FSOUND_Close"}),
                 "close_never_returns"},
        QuitCase{"the_window_ends_and_the_output_never_closes", "leave", 0, false, {"FMUSIC_PlaySong(song)"},
                 then(kOpened, {"show", "FMUSIC_LoadSong(invkp3.it)", "FMUSIC_PlaySong(song)", "run",
                                "FMUSIC_FreeSong(song)", "FSOUND_Close"}),
                 "close_never_returns"},
        QuitCase{"term_once_main_has_returned_and_the_exit_never_ends", "exit", SIGTERM, false,
                 {"FMUSIC_PlaySong(song)"},
                 then(kOpened, {"show", "FMUSIC_LoadSong(invkp3.it)", "FMUSIC_PlaySong(song)", "run",
                                "FMUSIC_FreeSong(song)", "FSOUND_Close", "exit"})}),
    [](const testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });
#endif

// The real library passes the same gate under SDL's disk audio driver.
TEST(Startup, TheRealLibraryOpensTheOutputAndRunsTheWindow) {
    const std::string output = testing::TempDir() + "startup_disk_audio.raw";
    set_environment("SDL_AUDIODRIVER", "disk");
    set_environment("SDL_DISKAUDIOFILE", output.c_str());
    bool window_ran = false;
    app::StartupHooks hooks;
    hooks.run_window = [&] { window_ran = true; };
    EXPECT_EQ(app::run_infofile(REAL_SOUND_LIBRARY, hooks), 0);
    EXPECT_TRUE(window_ran);
    std::remove(output.c_str());
}

}  // namespace
