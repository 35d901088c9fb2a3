// Start-up and shutdown around the window: a working sound library is a
// precondition of the whole program, the music itself is not.
#pragma once

#include <functional>
#include <string>

#include "ui/exception.h"

namespace app {

struct StartupHooks {
    // Builds the window without showing anything or opening the display
    // (Initialize, CreateForm). Runs on a thread of its own while the sound
    // library starts, whether or not the sound output then opens.
    std::function<void()> build_window;
    // Opens the display, showing nothing yet. Runs on this thread first,
    // while the library loads and the window is built, and before the
    // sound output is asked to open (both start SDL), whether or not it
    // then opens.
    std::function<void()> open_display;
    // Shows the window built, with its first frame (Show).
    std::function<void()> show_window;
    // Shows the window unless show_window did, and runs it until it closes
    // (Run). The music starts loading in between.
    std::function<void()> run_window;
    std::function<void(const ui::Exception&)> show_exception;  // Application->ShowException
    // The music's file name, as the sound library loads it (the brochure's,
    // known once the window is built). Asked once the window is built, on
    // this thread; unset or empty, no music is loaded.
    std::function<std::string()> music_file;
};

// The sound library's file name: "fmod.dll" on Windows, "libfmod.so" elsewhere.
extern const char* const kSoundLibraryName;

// Loads the sound library `library_name` (a bare name is the file of that
// name beside the program, as the system places the program, never from
// argv[0]; on Linux a file that is not a sound library for this machine is
// refused before the loader sees it), binds its six calls, checks its
// version and opens the sound output; then starts the music hooks.music_file
// names if it loads,
// and frees the music and closes the output once the window is gone. The
// library's calls are made in that order, one at a time: the first from a
// start-up thread, the output opened from this one once the display is
// open, the music from another thread again once the window shows, the last
// two from this one; the window is built meanwhile and shows only once the
// output is open, and runs while the music may still be loading.
//
// Without the library, any of its six calls, version 3.4 or later or an
// open output, the window never runs and nothing is shown, not even an
// error from building it or opening the display; the reason goes to
// stderr. An error of any type escaping any step goes to show_exception
// as a ui::Exception with its text (once the music has been started; a
// building error before a display error), and then comes the normal
// shutdown: the music freed and the output closed, as after the window
// closes. A quit request (ui/quit.h) skips the steps not yet begun and
// goes to the same shutdown; a step that never returns is left to the
// request's watcher, which carries the shutdown out itself. The library
// stays loaded until the process ends. Returns 0.
int run_infofile(const char* library_name, const StartupHooks& hooks);

}  // namespace app
