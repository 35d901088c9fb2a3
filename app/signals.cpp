#include "app/signals.h"

#if !defined(_WIN32)
#  include <csignal>

#endif

namespace app {

#if !defined(_WIN32)

namespace {

// Caught rather than ignored: an ignored signal stays ignored in every
// program started from here (the web link's opener and whatever it runs),
// a caught one goes back to its default there.
void on_broken_pipe(int) {}

void catch_signal(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void prepare_signals() {
    catch_signal(SIGPIPE, on_broken_pipe);
}

#else

void prepare_signals() {}

#endif

}  // namespace app
