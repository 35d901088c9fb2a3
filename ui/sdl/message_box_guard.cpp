#include "ui/sdl/message_box_guard.h"

#if defined(__linux__)
#  include <pthread.h>
#  include <sys/prctl.h>
#  include <unistd.h>

#  include <atomic>
#  include <csignal>
#endif

namespace ui::sdl {

#if defined(__linux__)

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<bool> guarding{false};
pid_t guarding_parent = 0;
struct sigaction previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];

// Runs in every child forked while a box may be up, before fork returns
// there. The parent may already be gone by then; the death signal would
// then never come.
void InForkedChild() {
    if (!guarding.load()) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != guarding_parent) ::_exit(0);
}

void EndNow(int) { ::_exit(0); }

}  // namespace

MessageBoxGuard::MessageBoxGuard() {
    static const int registered = ::pthread_atfork(nullptr, nullptr, InForkedChild);
    (void)registered;
    guarding_parent = ::getpid();
    guarding.store(true);
    struct sigaction action {};
    action.sa_handler = EndNow;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
        sigaction(kEndingSignals[i], nullptr, &previous[i]);
        // A signal ignored on purpose (nohup) stays ignored.
        if (previous[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
    }
}

MessageBoxGuard::~MessageBoxGuard() {
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
        sigaction(kEndingSignals[i], &previous[i], nullptr);
    guarding.store(false);
}

#else

MessageBoxGuard::MessageBoxGuard() = default;
MessageBoxGuard::~MessageBoxGuard() = default;

#endif

}  // namespace ui::sdl
