// A stand-in sound library that plays nothing and writes down every call it
// gets, built once per start-up case with compile definitions:
//   FAKE_VERSION=<float>        what FSOUND_GetVersion answers (default 3.7f)
//   FAKE_INIT_RESULT=<int>      what FSOUND_Init answers, as a full int, so a
//                               value like 0x100 tests that only the low
//                               byte counts (default 1)
//   FAKE_LOAD_FAILS             FMUSIC_LoadSong answers null
//   FAKE_INIT_DELAY_MS=<int>    FSOUND_Init takes this long to answer
//   FAKE_CLOSE_NEVER_RETURNS    FSOUND_Close never returns, as SDL's close
//                               does when its mixing thread is stuck in the
//                               audio backend
//   FAKE_LACKS_<call>           that call is not exported at all
// The test reads the calls back through FakeSoundTakeLog, or, when the
// environment names a file in FAKE_SOUND_LOG, from that file (for tests that
// run the whole program).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#ifndef FAKE_VERSION
#  define FAKE_VERSION 3.7f
#endif
#ifndef FAKE_INIT_RESULT
#  define FAKE_INIT_RESULT 1
#endif

// The calls take the real library's calling convention. On 32-bit Windows
// its exports are the stdcall-decorated names, which MinGW's dllexport
// would write without their leading underscore: there the build gives each
// stand-in a module-definition file naming exactly what it exports.
#if defined(_WIN32) && !defined(_WIN64)
#  define FAKE_EXPORT extern "C"
#  define FAKE_CALL __stdcall
#elif defined(_WIN32)
#  define FAKE_EXPORT extern "C" __declspec(dllexport)
#  define FAKE_CALL
#else
#  define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#  define FAKE_CALL
#endif

namespace {

// The program calls from its start-up thread while the test reads.
std::mutex calls_mutex;
std::string calls;
int the_song;  // the handle LoadSong gives out

void record(const std::string& call) {
    std::lock_guard<std::mutex> lock(calls_mutex);
    calls += call;
    calls += '\n';
    if (const char* path = std::getenv("FAKE_SOUND_LOG")) {
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", call.c_str());
            std::fclose(f);
        }
    }
}

std::string handle(const void* handle) {
    return handle == &the_song ? "song" : handle == nullptr ? "null" : "unknown handle";
}

}  // namespace

// Hands over the calls recorded so far, one a line, and forgets them.
FAKE_EXPORT const char* FakeSoundTakeLog() {
    std::lock_guard<std::mutex> lock(calls_mutex);
    static std::string taken;
    taken.swap(calls);
    calls.clear();
    return taken.c_str();
}

#ifndef FAKE_LACKS_FSOUND_GetVersion
FAKE_EXPORT float FAKE_CALL FSOUND_GetVersion() {
    record("FSOUND_GetVersion");
    return FAKE_VERSION;
}
#endif

#ifndef FAKE_LACKS_FSOUND_Init
FAKE_EXPORT int FAKE_CALL FSOUND_Init(int mixrate, int channels, unsigned int flags) {
#ifdef FAKE_INIT_DELAY_MS
    std::this_thread::sleep_for(std::chrono::milliseconds(FAKE_INIT_DELAY_MS));
#endif
    record("FSOUND_Init(" + std::to_string(mixrate) + ", " + std::to_string(channels) + ", " +
           std::to_string(flags) + ")");
    return FAKE_INIT_RESULT;
}
#endif

#ifndef FAKE_LACKS_FMUSIC_LoadSong
FAKE_EXPORT void* FAKE_CALL FMUSIC_LoadSong(const char* name) {
    record(std::string("FMUSIC_LoadSong(") + (name != nullptr ? name : "null") + ")");
#ifdef FAKE_LOAD_FAILS
    return nullptr;
#else
    return &the_song;
#endif
}
#endif

#ifndef FAKE_LACKS_FMUSIC_PlaySong
FAKE_EXPORT signed char FAKE_CALL FMUSIC_PlaySong(void* song) {
    record("FMUSIC_PlaySong(" + handle(song) + ")");
    return 1;
}
#endif

#ifndef FAKE_LACKS_FMUSIC_FreeSong
FAKE_EXPORT signed char FAKE_CALL FMUSIC_FreeSong(void* song) {
    record("FMUSIC_FreeSong(" + handle(song) + ")");
    return 1;
}
#endif

#ifndef FAKE_LACKS_FSOUND_Close
FAKE_EXPORT void FAKE_CALL FSOUND_Close() {
    record("FSOUND_Close");
#  ifdef FAKE_CLOSE_NEVER_RETURNS
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
#  endif
}
#endif
