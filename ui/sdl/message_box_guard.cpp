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

std::atomic<bool> guarding{false};
pid_t guarding_parent = 0;

// Runs in every child forked while a box may be up, before fork returns
// there. The parent may already be gone by then; the death signal would
// then never come.
void in_forked_child() {
    if (!guarding.load()) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != guarding_parent) ::_exit(0);
}

}  // namespace

MessageBoxGuard::MessageBoxGuard() {
    static const int registered = ::pthread_atfork(nullptr, nullptr, in_forked_child);
    (void)registered;
    guarding_parent = ::getpid();
    guarding.store(true);
}

MessageBoxGuard::~MessageBoxGuard() { guarding.store(false); }

#else

MessageBoxGuard::MessageBoxGuard() = default;
MessageBoxGuard::~MessageBoxGuard() = default;

#endif

}  // namespace ui::sdl
