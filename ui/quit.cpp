#include "ui/quit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#if defined(__linux__)
#  include <poll.h>
#  include <pthread.h>
#  include <sys/eventfd.h>
#  include <sys/mman.h>
#  include <sys/prctl.h>
#  include <sys/signalfd.h>
#  include <sys/time.h>
#  include <unistd.h>

#  include <csignal>
#  include <cstdint>
#endif

#if defined(__has_feature)
#  if __has_feature(thread_sanitizer) && !defined(__SANITIZE_THREAD__)
#    define __SANITIZE_THREAD__ 1
#  endif
#endif
#if defined(__SANITIZE_THREAD__)
#  include <sanitizer/tsan_interface.h>
#endif

namespace ui::quit {
namespace {

using Clock = std::chrono::steady_clock;

// How long the main thread has to come round to a request before the
// watcher carries it out itself: at start-up, the longest step the program
// takes on a busy machine; with the loop woken, what ending the loop, the
// window and the music load (joined, then freed) may take on one.
constexpr std::chrono::milliseconds kStartupGrace{250};
constexpr std::chrono::milliseconds kServingGrace{2000};
// The watcher's share of the shutdown waits no longer than this for one
// already under way on another thread.
constexpr std::chrono::milliseconds kShutdownWait{400};
// The shutdown's own calls may take no longer than this, whoever makes
// them: closing the sound output waits for SDL's mixing thread, which an
// audio backend that cannot drain (a pipe nobody reads, a stalled server)
// holds for ever. The process then ends with 0 all the same. Also how long
// a request may wait for a process that is already on its way out.
constexpr std::chrono::milliseconds kShutdownBound{2000};

// What a process forked from this one may have to tell its parent's
// watcher: SDL's message box runs in such a child, which inherits Xlib's
// handler for a lost connection and finds the loss there.
struct Requests {
    std::atomic<bool> made{false};
    std::atomic<int> blocked{0};
};
Requests own_requests;
// Memory shared with forked children once prepare() has run.
Requests* requests = &own_requests;

std::atomic<bool> main_done{false};

std::mutex serving_lock;  // held while a wake runs
std::function<void()> wake;
std::atomic<bool> serving{false};

std::timed_mutex shutdown_lock;
std::function<void()> shutdown_steps;
bool shut_down = false;

// Armed just before the shutdown's calls, disarmed after them (Linux only).
void arm_bound();
void disarm_bound();

bool run_shutdown(std::chrono::milliseconds wait) {
    std::unique_lock<std::timed_mutex> lock(shutdown_lock, std::defer_lock);
    if (wait.count() < 0) {
        lock.lock();
    } else if (!lock_within(lock, wait)) {
        return false;
    }
    if (shut_down) return true;
    shut_down = true;
    std::function<void()> steps = std::move(shutdown_steps);
    shutdown_steps = nullptr;
    if (steps) {
        arm_bound();
        try {
            steps();
        } catch (...) {
            // The process ends either way; what could still be closed was.
        }
        disarm_bound();
    }
    return true;
}

#if defined(__linux__)

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

int events = -1;   // eventfd: something changed for the watcher
int signals = -1;  // signalfd: the ending signals
sigset_t ending_signals;  // those of kEndingSignals taken over
sigset_t started_mask;
std::atomic<bool> watching{false};
pthread_t watcher;
pid_t watched_process = 0;  // the process the watcher belongs to

// _Exit, as every other end here (async-signal-safe as _exit is).
extern "C" void end_at_once(int) { std::_Exit(0); }

// A call of the shutdown that never returns cannot be woken, only cut
// short: a timer's signal ends the process with 0 on whichever thread is
// free to take it (SIGALRM is blocked only in SDL's own threads). On the
// watcher, which took every ending signal through its descriptor, they now
// end the process at once too: a call stuck here must not leave a second
// SIGTERM blocked in every thread.
void arm_bound() {
    if (!watching.load()) return;
    struct sigaction ending {};
    ending.sa_handler = end_at_once;
    sigemptyset(&ending.sa_mask);
    ::sigaction(SIGALRM, &ending, nullptr);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    if (on_watcher()) {
        for (int signal : kEndingSignals) {
            if (sigismember(&ending_signals, signal) == 1) ::sigaction(signal, &ending, nullptr);
        }
        ::pthread_sigmask(SIG_UNBLOCK, &ending_signals, nullptr);
    }
    itimerval bound{};
    bound.it_value.tv_sec = kShutdownBound.count() / 1000;
    bound.it_value.tv_usec = (kShutdownBound.count() % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &bound, nullptr);
}

void disarm_bound() {
    if (!watching.load()) return;
    const itimerval none{};
    ::setitimer(ITIMER_REAL, &none, nullptr);
}

void nudge() {
    if (events < 0) return;
    const std::uint64_t one = 1;
    (void)!::write(events, &one, sizeof one);
}

// A program started from here begins with the mask this one began with;
// only async-signal-safe calls here, between fork and exec.
void in_forked_child() {
    if (watching.load()) ::pthread_sigmask(SIG_SETMASK, &started_mask, nullptr);
}

void call_wake() {
    std::lock_guard<std::mutex> lock(serving_lock);
    if (serving.load() && wake) wake();
}

void* watch(void*) {
    bool seen = false;
    bool woken = false;
    bool leaving = false;
    Clock::time_point deadline;
    for (;;) {
        int timeout = -1;
        if (requests->made.load() && main_done.load()) {
            // The shutdown is over and main has returned: what is left
            // (destructors, exit handlers, threads joined on the way out)
            // gets the shutdown's bound, then the process ends as it would.
            if (!leaving) {
                leaving = true;
                deadline = Clock::now() + kShutdownBound;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) std::_Exit(0);
            timeout = static_cast<int>(left.count()) + 1;
        } else if (requests->made.load()) {
            const Clock::time_point now = Clock::now();
            if (!seen) {
                seen = true;
                deadline = now + (serving.load() ? kServingGrace : kStartupGrace);
            }
            if (requests->blocked.load() > 0) end_now();
            if (serving.load() && !woken) {
                woken = true;
                call_wake();
                deadline = std::max(deadline, Clock::now() + kServingGrace);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) end_now();
            timeout = static_cast<int>(left.count()) + 1;
        }
        pollfd watched[2] = {{signals, POLLIN, 0}, {events, POLLIN, 0}};
        if (::poll(watched, 2, timeout) <= 0) continue;
        if (watched[0].revents & POLLIN) {
            signalfd_siginfo info;
            while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) requests->made.store(true);
        }
        if (watched[1].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(events, &count, sizeof count);
        }
    }
}

#else

// Elsewhere the shutdown's calls are not bounded.
void arm_bound() {}
void disarm_bound() {}

#endif

}  // namespace

#if defined(__linux__)

void prepare() {
    if (watching.load()) return;
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : kEndingSignals) {
        struct sigaction now {};
        // Ignored on purpose (nohup): a blocked signal would still be taken.
        if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        sigaddset(&ending, signal);
    }
    if (::pthread_sigmask(SIG_BLOCK, &ending, &started_mask) != 0) return;
    ending_signals = ending;
    void* shared = ::mmap(nullptr, sizeof(Requests), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED) requests = new (shared) Requests;
    watched_process = ::getpid();
    signals = ::signalfd(-1, &ending, SFD_NONBLOCK | SFD_CLOEXEC);
    events = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (signals >= 0 && events >= 0 && ::pthread_atfork(nullptr, nullptr, in_forked_child) == 0) {
        // A small stack: the watcher only waits and calls the shutdown.
        pthread_attr_t attributes;
        ::pthread_attr_init(&attributes);
        ::pthread_attr_setstacksize(&attributes, 256 * 1024);
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        watching.store(true);
        const bool started = ::pthread_create(&watcher, &attributes, watch, nullptr) == 0;
        ::pthread_attr_destroy(&attributes);
        if (started) return;
        watching.store(false);
    }
    // No watcher: the signals keep their defaults.
    if (signals >= 0) ::close(signals);
    if (events >= 0) ::close(events);
    signals = events = -1;
    ::pthread_sigmask(SIG_SETMASK, &started_mask, nullptr);
}

bool on_watcher() { return watching.load() && ::pthread_equal(::pthread_self(), watcher); }

void stranded() {
    // Nothing is to be waited for: the watcher acts at once.
    requests->blocked.fetch_add(1);
    request();
    if (watching.load() && ::getpid() != watched_process) {
        // A child forked from the watched process (SDL's message box): the
        // request went to its parent's watcher, through the memory and the
        // descriptor they share, and the child goes when its parent does.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != watched_process) ::_exit(0);
        for (;;) ::pause();
    }
    if (!watching.load() || ::pthread_equal(::pthread_self(), watcher)) end_now();
    // Every ending signal is blocked here: only the watcher wakes it, by
    // ending the process.
    for (;;) ::pause();
}

void request() {
    requests->made.store(true);
    if (watching.load()) {
        nudge();
        return;
    }
    // Without a watcher the loop is woken from here; a wake already under
    // way on this thread is enough.
    std::unique_lock<std::mutex> lock(serving_lock, std::try_to_lock);
    if (lock.owns_lock() && serving.load() && wake) wake();
}

Blocked::Blocked() {
    requests->blocked.fetch_add(1);
    nudge();
}

Blocked::~Blocked() { requests->blocked.fetch_sub(1); }

#else

void prepare() {}
bool on_watcher() { return false; }

void stranded() {
    request();
    end_now();
}

void request() {
    requests->made.store(true);
    std::unique_lock<std::mutex> lock(serving_lock, std::try_to_lock);
    if (lock.owns_lock() && serving.load() && wake) wake();
}

Blocked::Blocked() = default;
Blocked::~Blocked() = default;

#endif

bool requested() { return requests->made.load(); }

bool lock_within(std::unique_lock<std::timed_mutex>& lock, std::chrono::milliseconds wait) {
#if defined(__SANITIZE_THREAD__)
    // The library's timed wait goes through pthread_mutex_clocklock, which
    // ThreadSanitizer does not watch: without this, what the watcher reads
    // under the lock looks unguarded to it.
    __tsan_mutex_pre_lock(lock.mutex(), __tsan_mutex_try_lock);
    const bool locked = lock.try_lock_for(wait);
    __tsan_mutex_post_lock(lock.mutex(), __tsan_mutex_try_lock | (locked ? 0u : __tsan_mutex_try_lock_failed), 0);
    return locked;
#else
    return lock.try_lock_for(wait);
#endif
}

std::timed_mutex& subsystems() {
    static std::timed_mutex lock;
    return lock;
}

void set_shutdown(std::function<void()> shutdown) {
    std::lock_guard<std::timed_mutex> lock(shutdown_lock);
    shutdown_steps = std::move(shutdown);
    shut_down = false;
}

void shutdown() { run_shutdown(std::chrono::milliseconds(-1)); }

void done() {
    main_done.store(true);
#if defined(__linux__)
    nudge();
#endif
}

void end_now() {
    run_shutdown(kShutdownWait);
    std::_Exit(0);
}

Serving::Serving(std::function<void()> wake_loop) {
    {
        std::lock_guard<std::mutex> lock(serving_lock);
        wake = std::move(wake_loop);
        serving.store(true);
    }
#if defined(__linux__)
    nudge();
#endif
}

Serving::~Serving() {
    std::lock_guard<std::mutex> lock(serving_lock);
    serving.store(false);
    wake = nullptr;
}

}  // namespace ui::quit
