// The order here is the program's contract with its sound library: bind all
// six calls, accept the version, open the output, and only then show
// anything. Every failure before the window is quiet: one line on stderr
// for whoever started the program from a terminal, exit code 0.
#include "app/startup.h"

#include <cstdio>
#include <string>

#include "sound/sound_api.h"

#if defined(_WIN32)
#  define NOMINMAX
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#else
#  include <dlfcn.h>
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
constexpr const char* kMusicFile = "invkp3.it";

void Report(const std::string& what) {
    std::fprintf(stderr, "InfoFile: %s\n", what.c_str());
}

// Loads the library and never lets it go: the music plays from it until
// the process ends, whichever way it ends.
void* LoadSoundLibrary(const char* name) {
#if defined(_WIN32)
    void* library = reinterpret_cast<void*>(LoadLibraryA(name));
    if (library == nullptr) {
        Report(std::string("no sound: cannot load ") + name + " (error " + std::to_string(GetLastError()) + ")");
    }
#else
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        Report(std::string("no sound: ") + (why != nullptr ? why : name));
    }
#endif
    return library;
}

void* FindExport(void* library, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

template <typename Function>
Function As(void* address) {
    return reinterpret_cast<Function>(address);
}

int Run(const char* library_name, const StartupHooks& hooks) {
    if (library_name == nullptr) {
        Report("no sound: no library name");
        return 0;
    }
    void* const library = LoadSoundLibrary(library_name);
    if (library == nullptr) return 0;

    void* found[kCallCount];
    for (int i = 0; i < kCallCount; ++i) found[i] = FindExport(library, kExportNames[i]);
    for (int i = 0; i < kCallCount; ++i) {
        if (found[i] == nullptr) {
            Report(std::string("no sound: ") + library_name + " has no " + kExportNames[i]);
            return 0;
        }
    }
    const auto get_version = As<FSOUND_GetVersion_fn>(found[0]);
    const auto init = As<FSOUND_Init_fn>(found[1]);
    const auto load_song = As<FMUSIC_LoadSong_fn>(found[2]);
    const auto play_song = As<FMUSIC_PlaySong_fn>(found[3]);
    const auto free_song = As<FMUSIC_FreeSong_fn>(found[4]);
    const auto close_sound = As<FSOUND_Close_fn>(found[5]);

    // Stored through a volatile float so the comparison is made in single
    // precision even where a float comes back in a wider register. A NaN
    // compares false and stops here too.
    volatile float version = get_version();
    if (!(version >= kMinimumVersion)) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", static_cast<double>(version));
        Report(std::string("no sound: ") + library_name + " is version " + shown + ", 3.4 or later is needed");
        return 0;
    }

    // Only the low byte of the answer counts.
    if (static_cast<unsigned char>(init(kMixRate, kSoftwareChannels, kInitFlags)) == 0) {
        Report("no sound: the sound output does not open");
        return 0;
    }

    FMUSIC_MODULE* const song = load_song(kMusicFile);
    if (song != nullptr) {
        play_song(song);
    } else {
        Report(std::string("no music: cannot load ") + kMusicFile);
    }

    if (hooks.run_window) hooks.run_window();

    if (song != nullptr) free_song(song);
    close_sound();
    return 0;
}

}  // namespace

int RunInfoFile(const char* library_name, const StartupHooks& hooks) {
    // An escaping error is shown and ends the program; the music is left as
    // it is, since the process is about to end anyway.
    try {
        return Run(library_name, hooks);
    } catch (const ui::Exception& e) {
        if (hooks.show_exception) hooks.show_exception(e);
        return 0;
    }
}

}  // namespace app
