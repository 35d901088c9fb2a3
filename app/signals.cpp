#include "app/signals.h"

#if !defined(_WIN32)
#  include <csignal>

#  include <unistd.h>
#endif

namespace app {

#if !defined(_WIN32)

namespace {

// Caught rather than ignored: an ignored signal stays ignored in every
// program started from here (the web link's opener and whatever it runs),
// a caught one goes back to its default there.
void OnBrokenPipe(int) {}

// Whatever handles SIGTERM at the time — the window system's quit request
// once the window is up, the default before — handles a hang-up too.
void OnHangUp(int) { ::kill(::getpid(), SIGTERM); }

void Catch(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void PrepareSignals() {
    Catch(SIGPIPE, OnBrokenPipe);
    struct sigaction hang_up {};
    if (sigaction(SIGHUP, nullptr, &hang_up) == 0 && hang_up.sa_handler == SIG_DFL) Catch(SIGHUP, OnHangUp);
}

#else

void PrepareSignals() {}

#endif

}  // namespace app
