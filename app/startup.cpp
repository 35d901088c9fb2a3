// The order here is the program's contract with its sound library: bind all
// six calls, accept the version, open the output, and only then show
// anything. Every failure before the window is quiet: one line on stderr
// for whoever started the program from a terminal, exit code 0.
//
// Loading the library and the module, building the window and opening the
// display each take a good part of the start, and none needs another until
// the window is to show: the library loads on a thread of its own, the
// window is built on another, and this one opens the display meanwhile,
// then the sound output (SDL, which the library uses too, is started one
// part at a time, from one thread). The music loads last, in the
// background, once the window shows.
#include "app/startup.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "sound/sound_api.h"
#include "ui/quit.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>

#  include "ui/library_file.h"
#endif
#if defined(__GLIBC__)
#  include <malloc.h>
#endif

namespace app {

#if defined(_WIN32)
const char* const kSoundLibraryName = "fmod.dll";
#else
const char* const kSoundLibraryName = "libfmod.so";
#endif

namespace {

// The six calls, in the order they are looked up. 32-bit Windows exports
// them with their stdcall decoration; ELF (and 64-bit Windows) has no
// decoration.
constexpr int kCallCount = 6;
#if defined(_WIN32) && !defined(_WIN64)
constexpr const char* kExportNames[kCallCount] = {
    "_FSOUND_GetVersion@0", "_FSOUND_Init@12",   "_FMUSIC_LoadSong@4",
    "_FMUSIC_PlaySong@4",   "_FMUSIC_FreeSong@4", "_FSOUND_Close@0"};
#else
constexpr const char* kExportNames[kCallCount] = {
    "FSOUND_GetVersion", "FSOUND_Init",     "FMUSIC_LoadSong",
    "FMUSIC_PlaySong",   "FMUSIC_FreeSong", "FSOUND_Close"};
#endif

constexpr float kMinimumVersion = 3.4f;
constexpr int kMixRate = 44100;
constexpr int kSoftwareChannels = 32;
constexpr unsigned int kInitFlags = 2;

void report(const std::string& what) {
    std::fprintf(stderr, "InfoFile: %s\n", what.c_str());
}

#if defined(_WIN32)
// `name` as given when it names a folder, otherwise the file of that name in
// the program's own folder; empty when the program's path cannot be had.
std::string beside_program(const char* name) {
    const std::string given(name);
    if (given.find_first_of("\\/:") != std::string::npos) {
        // Loading with a search-flag needs a fully qualified path.
        char full[MAX_PATH];
        const DWORD length = GetFullPathNameA(given.c_str(), MAX_PATH, full, nullptr);
        return length > 0 && length < MAX_PATH ? std::string(full, length) : std::string();
    }
    std::string program(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) return {};
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        program.resize(program.size() * 2);  // truncated: a long path
    }
    const std::size_t cut = program.find_last_of("\\/");
    if (cut == std::string::npos) return {};
    return program.substr(0, cut + 1) + given;
}
#endif

// Loads the library and never lets it go: the music plays from it until
// the process ends, whichever way it ends.
void* load_sound_library(const char* name) {
#if defined(_WIN32)
    // Windows' own search would try the current folder too, where anyone
    // could have left a fmod.dll for us to run. A bare name means the one
    // beside the program; the library's own dependencies come from its
    // folder and the system's, never from the current folder either.
    const std::string path = beside_program(name);
    if (path.empty()) {
        report(std::string("no sound: cannot tell where ") + name + " should be");
        return nullptr;
    }
    void* library = reinterpret_cast<void*>(
        LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (library == nullptr) {
        report("no sound: cannot load " + path + " (error " + std::to_string(GetLastError()) + ")");
    }
#else
    // A bare name is the file beside the program, and only that one: handed
    // to dlopen it would go through LD_LIBRARY_PATH first, where an empty
    // entry means the current folder.
    std::string path = name;
    if (path.find('/') == std::string::npos) {
        const std::string folder = ui::program_folder();
        if (folder.empty()) {
            report("no sound: cannot tell which folder the program is in");
            return nullptr;
        }
        path = folder + path;
    }
    // Loaded from the very file checked; never let go, so neither is the file.
    ui::LibraryFile file(path);
    if (!file.unfit().empty()) {
        report("no sound: " + path + ": " + file.unfit());
        return nullptr;
    }
    std::string why;
    void* library = file.load(RTLD_NOW | RTLD_LOCAL, why);
    if (library == nullptr) {
        report("no sound: " + path + ": " + why);
    } else {
        file.keep_open_for_good();
    }
#endif
    return library;
}

void* find_export(void* library, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

template <typename Function>
Function as(void* address) {
    return reinterpret_cast<Function>(address);
}

struct SoundCalls {
    FSOUND_GetVersion_fn get_version = nullptr;
    FSOUND_Init_fn init = nullptr;
    FMUSIC_LoadSong_fn load_song = nullptr;
    FMUSIC_PlaySong_fn play_song = nullptr;
    FMUSIC_FreeSong_fn free_song = nullptr;
    FSOUND_Close_fn close_sound = nullptr;
};

// Runs a step on a thread of its own, keeping what it throws for later.
class Background {
public:
    explicit Background(std::function<void()> step)
        : step_(std::move(step)), thread_([this] {
              try {
                  if (step_) step_();
              } catch (...) {
                  error_ = std::current_exception();
              }
          }) {}
    ~Background() {
        if (thread_.joinable()) thread_.join();
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Waits for the step; what it threw, if anything.
    std::exception_ptr finish() {
        if (thread_.joinable()) thread_.join();
        return error_;
    }

private:
    std::function<void()> step_;
    std::exception_ptr error_;
    std::thread thread_;  // last: starts once the rest is ready
};

// The library's calls, one at a time and in their order: loading and
// binding it and asking its version on a thread of its own, while this one
// opens the display; opening the output here, once the display is open
// (SDL starts one part at a time); the music on a thread of its own again.
// Whoever waits on finish takes over the library from there.
class SoundStart {
public:
    explicit SoundStart(const char* library_name)
        : library_name_(library_name), binding_([this] {
              std::lock_guard<std::timed_mutex> calls(calls_lock_);
              bound_ = bind();
          }) {}

    // True once the output is open: the library is bound, new enough, and
    // its output opened. Call once.
    bool open_output() {
        if (const std::exception_ptr error = binding_.finish()) std::rethrow_exception(error);
        if (!bound_) return false;
        std::lock_guard<std::timed_mutex> calls(calls_lock_);
        // Opening the output starts SDL's audio.
        std::unique_lock<std::timed_mutex> starting(ui::quit::subsystems());
        // Only the low byte of the answer counts.
        if (static_cast<unsigned char>(calls_.init(kMixRate, kSoftwareChannels, kInitFlags)) == 0) {
            report("no sound: the sound output does not open");
            return false;
        }
        output_open_ = true;
        return true;
    }

    // Loads and plays the music `file` names in the background (none when
    // it is empty: there is no brochure to name one). Call once, after
    // open_output succeeded.
    void start_music(std::string file) {
        music_ = std::make_unique<Background>([this, file = std::move(file)] {
            {
                std::lock_guard<std::timed_mutex> calls(calls_lock_);
                // Closed already: the program is ending.
                if (!output_open_ || file.empty()) return;
                song_ = calls_.load_song(file.c_str());
                if (song_ != nullptr) {
                    calls_.play_song(song_);
                } else {
                    report("no music: cannot load " + file);
                }
            }
#if defined(__GLIBC__)
            // Building the window and loading the module leave freed pages
            // behind (the resource text, decoders' and the module file's
            // buffers): hand them back now that the program has settled.
            malloc_trim(0);
#endif
        });
    }

    // Waits for the music to have started (or been found missing). An error
    // of its own comes out here.
    void finish() {
        binding_.finish();
        if (!music_) return;
        const std::exception_ptr error = music_->finish();
        if (error) std::rethrow_exception(error);
    }

    // The shutdown: the music freed and the output closed, each only if it
    // is there. On the main thread it waits for the music to have started;
    // on the watcher (the main thread is held elsewhere) it waits only a
    // moment for a call under way, or for the main thread to come out of
    // starting or stopping a part of SDL (closing the output stops SDL's
    // audio), and a call that never returns leaves the output as it is for
    // the process's end to close.
    void stop() {
        std::unique_lock<std::timed_mutex> calls(calls_lock_, std::defer_lock);
        std::unique_lock<std::timed_mutex> stopping(ui::quit::subsystems(), std::defer_lock);
        if (ui::quit::on_watcher()) {
            if (!ui::quit::lock_within(calls, std::chrono::milliseconds(300))) return;
            if (!ui::quit::lock_within(stopping, std::chrono::milliseconds(300))) return;
        } else {
            if (music_) music_->finish();
            calls.lock();
            stopping.lock();
        }
        if (!output_open_) return;
        if (song_ != nullptr) calls_.free_song(song_);
        song_ = nullptr;
        calls_.close_sound();
        output_open_ = false;
    }

private:
    bool bind() {
        if (library_name_ == nullptr) {
            report("no sound: no library name");
            return false;
        }
        void* const library = load_sound_library(library_name_);
        if (library == nullptr) return false;

        void* found[kCallCount];
        for (int i = 0; i < kCallCount; ++i) found[i] = find_export(library, kExportNames[i]);
        for (int i = 0; i < kCallCount; ++i) {
            if (found[i] == nullptr) {
                report(std::string("no sound: ") + library_name_ + " has no " + kExportNames[i]);
                return false;
            }
        }
        calls_.get_version = as<FSOUND_GetVersion_fn>(found[0]);
        calls_.init = as<FSOUND_Init_fn>(found[1]);
        calls_.load_song = as<FMUSIC_LoadSong_fn>(found[2]);
        calls_.play_song = as<FMUSIC_PlaySong_fn>(found[3]);
        calls_.free_song = as<FMUSIC_FreeSong_fn>(found[4]);
        calls_.close_sound = as<FSOUND_Close_fn>(found[5]);

        // Stored through a volatile float so the comparison is made in single
        // precision even where a float comes back in a wider register. A NaN
        // compares false and stops here too.
        volatile float version = calls_.get_version();
        if (!(version >= kMinimumVersion)) {
            char shown[32];
            std::snprintf(shown, sizeof shown, "%g", static_cast<double>(version));
            report(std::string("no sound: ") + library_name_ + " is version " + shown + ", 3.4 or later is needed");
            return false;
        }
        return true;
    }

    const char* const library_name_;
    SoundCalls calls_;
    // The library's calls are made one at a time, whichever thread makes
    // them; what they leave behind is read under the same lock.
    std::timed_mutex calls_lock_;
    bool bound_ = false;
    bool output_open_ = false;
    FMUSIC_MODULE* song_ = nullptr;
    Background binding_;  // after what it fills in: starts at once
    std::unique_ptr<Background> music_;
};

std::string music_file(const StartupHooks& hooks) { return hooks.music_file ? hooks.music_file() : std::string(); }

// Each step first looks whether the program was asked to end meanwhile;
// a step that never returns is ended by the quit request's watcher.
void run(SoundStart& sound, const StartupHooks& hooks) {
    Background build(hooks.build_window);

    // Opening the display shows nothing; it is the longest step of all and
    // needs neither of the others, so it goes first.
    std::exception_ptr display_error;
    try {
        if (hooks.open_display && !ui::quit::requested()) hooks.open_display();
    } catch (...) {
        display_error = std::current_exception();
    }

    // Without sound the program ends here, quietly, whatever building or
    // the display did.
    bool output_open = false;
    try {
        output_open = !ui::quit::requested() && sound.open_output();
    } catch (...) {
        build.finish();
        throw;
    }
    if (!output_open) {
        build.finish();
        return;
    }

    // Errors come out in the order the steps would have run one by one:
    // the music starts, then the window is built, then it shows.
    const std::exception_ptr build_error = build.finish();
    if (ui::quit::requested()) return;
    if (build_error || display_error) {
        sound.start_music(music_file(hooks));
        sound.finish();
        std::rethrow_exception(build_error ? build_error : display_error);
    }

    // Loading the module is the one slow step nothing on the screen waits
    // for: the first frame goes first, and the music loads while the window
    // runs (on a busy machine the two would share the same slice of it).
    std::exception_ptr show_error;
    try {
        if (hooks.show_window) hooks.show_window();
    } catch (...) {
        show_error = std::current_exception();
    }
    if (ui::quit::requested()) return;
    sound.start_music(music_file(hooks));
    if (show_error) {
        sound.finish();
        std::rethrow_exception(show_error);
    }
    if (hooks.run_window) hooks.run_window();
    sound.finish();
}

// What an error of any type says, for the box or the terminal.
std::string error_text(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ui::Exception& e) {
        return e.what();
    } catch (const std::bad_alloc&) {
        return "there is not enough memory";
    } catch (const std::system_error& e) {
        // A thread that cannot start, most often: the system is out of them.
        return std::string("the system refused: ") + e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

void show_exception(const StartupHooks& hooks, const std::exception_ptr& error) {
    try {
        const ui::Exception shown(error_text(error));
        if (hooks.show_exception) hooks.show_exception(shown);
    } catch (...) {
        // Even the message does not fit: the plainest one goes to stderr.
        static const char message[] = "InfoFile: an error, and not enough memory to tell it\n";
        std::fputs(message, stderr);
    }
}

}  // namespace

int run_infofile(const char* library_name, const StartupHooks& hooks) {
    // Whatever becomes of the steps, the program ends the same way: an
    // error is shown, then the music is freed and the output closed, here or
    // (when this thread is held elsewhere) by the quit request's watcher.
    std::optional<SoundStart> sound;
    try {
        sound.emplace(library_name);
        ui::quit::set_shutdown([&sound] { sound->stop(); });
        run(*sound, hooks);
    } catch (...) {
        show_exception(hooks, std::current_exception());
    }
    ui::quit::shutdown();
    ui::quit::set_shutdown(nullptr);
    return 0;
}

}  // namespace app
