// Start-up and shutdown around the window: a working sound library is a
// precondition of the whole program, the music itself is not.
#pragma once

#include <functional>

#include "ui/exception.h"

namespace app {

struct StartupHooks {
    std::function<void()> run_window;                          // Initialize, CreateForm, Run
    std::function<void(const ui::Exception&)> show_exception;  // Application->ShowException
};

// The sound library's file name: "fmod.dll" on Windows, "libfmod.so" elsewhere.
extern const char* const kSoundLibraryName;

// Loads the sound library `library_name` (a bare name goes through the
// system's library search), binds its six calls, checks its version and
// opens the sound output; then starts "invkp3.it" if it loads, runs the
// window, and frees the music and closes the output once the window is gone.
//
// Without the library, any of its six calls, version 3.4 or later or an
// open output, the window never runs and nothing is shown; the reason goes
// to stderr. A ui::Exception escaping any step goes to show_exception and
// nothing is freed or closed after it; exceptions of any other type pass
// through. The library stays loaded until the process ends. Returns 0.
int RunInfoFile(const char* library_name, const StartupHooks& hooks);

}  // namespace app
