// The program's one way out: whatever asks it to end — SIGTERM, SIGINT or
// SIGHUP, the display going away — becomes one quit request, and the
// request always ends in the normal shutdown (the music freed, the sound
// output closed, exit code 0).
//
// Signals are never handled where they land. They are blocked in every
// thread before the first one starts, and one watching thread takes them
// (and every other request) in turn. It wakes the message loop when one
// runs; when the main thread cannot come round to the request — a start-up
// step that never returns, a message box up, a display that went away in
// the middle of a call — it carries out the normal shutdown itself and ends
// the process.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace ui::quit {

// Call first thing in main, before any other thread starts. Takes the
// ending signals over from their defaults; a signal ignored on purpose
// (nohup) stays ignored, and programs started from here get the signal
// mask and defaults this one started with. Without a thread to spare, the
// signals keep their defaults.
void prepare();

// Asks the program to end. Safe from any thread; later requests add nothing.
void request();
bool requested();

// The normal shutdown, for the watcher to run itself when the main thread
// cannot. shutdown() is safe to call more than once and from any thread:
// only the first call after set_shutdown runs it, and a second waits for
// the first to be done.
void set_shutdown(std::function<void()> shutdown);
void shutdown();

// The main thread is done with the shutdown and about to return from main:
// nothing is left for the watcher to do.
void done();

// Ends the process now, after the normal shutdown, with exit code 0.
[[noreturn]] void end_now();

// True on the watching thread.
bool on_watcher();

// Held around every call that starts or stops a part of SDL (video and
// events, audio), which changes counts SDL keeps without a lock of its own.
// The main thread waits for it; the watcher's shutdown waits only a moment
// and, while the main thread is inside such a call, leaves the sound output
// as it is for the process's end to close.
std::timed_mutex& subsystems();

// Takes `lock` within `wait`, or not at all: the watcher's way of waiting.
bool lock_within(std::unique_lock<std::timed_mutex>& lock, std::chrono::milliseconds wait);

// For a thread that can go no further (a call into a library that would
// otherwise end the process from under the other threads, or go on with
// nonsense): it waits here while the watcher carries out the request at
// once and ends the process. On the watcher itself, or where there is
// none, the process ends here, after the normal shutdown. In a child
// forked from the program (SDL's message box, which inherits Xlib's
// handler for a lost display), the request is the parent's: its watcher
// carries it out, and the child ends with its parent.
[[noreturn]] void stranded();

// While one lives, the message loop waits for input and `wake` (which must
// be safe from any thread) makes it look again: a request calls it once.
class Serving {
public:
    explicit Serving(std::function<void()> wake);
    ~Serving();
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
};

// While one lives, the main thread waits on something that knows nothing
// of quit requests (a message box): a request is carried out at once by
// the watcher, which then ends the process.
class Blocked {
public:
    Blocked();
    ~Blocked();
    Blocked(const Blocked&) = delete;
    Blocked& operator=(const Blocked&) = delete;
};

}  // namespace ui::quit
