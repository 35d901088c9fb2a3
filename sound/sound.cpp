// The sound library: libopenmpt decodes the modules, an SDL audio callback
// mixes every playing module into the output.
//
// Two threads touch the state: callers (one at a time, through api_mutex)
// and SDL's mixing thread, which runs mix(). Anything mix() reads — the song
// list, a song's playing flag, the libopenmpt objects, which are not
// thread-safe — is changed only while holding output.lock, which mix() holds
// while it mixes; the slow work (reading and parsing a file, destroying a
// module) happens outside it.
//
// While no song plays, mix() sleeps on output.wake instead of feeding
// silence: SDL's own pause keeps its thread writing silent buffers, and a
// program whose music is missing should cost nothing while it waits. The
// device, fed nothing, simply runs dry; playing a song wakes it.
#include "sound_api.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#  include <sys/stat.h>
#else
#  include <dlfcn.h>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

struct FMUSIC_MODULE {
    openmpt_module* module = nullptr;
    bool playing = false;
    bool played = false;  // since loading; a song never played is at its start
};

namespace {

constexpr float kVersion = 3.70f;
constexpr int kLowestRate = 4000;
constexpr int kHighestRate = 192000;
// About 46 ms at 44.1 kHz: background music needs no low latency, and
// fewer wake-ups cost less.
constexpr Uint16 kBufferFrames = 2048;
// No module we would play comes near this; it keeps a mistaken name
// (a disk image, say) from being read into memory whole.
constexpr std::size_t kLargestFile = 64u << 20;

struct Output {
    SDL_AudioDeviceID device = 0;  // 0 while closed
    int rate = 0;
    SDL_mutex* lock = nullptr;  // exists while the device is open
    SDL_cond* wake = nullptr;   // signalled when a song starts or the output closes
    bool closing = false;       // tells a sleeping mix() to return for good
    std::vector<FMUSIC_MODULE*> songs;  // every loaded song, owned here
    std::vector<float> scratch;         // one song's rendering before it is added in

    // A process may end with the output still open (an error shown at
    // start-up ends it at once): the mixing thread has to stop before the
    // songs it reads are destroyed with this library's globals, and one
    // asleep for want of a song has to be woken to stop at all.
    ~Output() {
        if (device == 0) return;
        if (lock) SDL_LockMutex(lock);
        closing = true;
        if (wake) SDL_CondSignal(wake);
        if (lock) SDL_UnlockMutex(lock);
        SDL_CloseAudioDevice(device);
    }
};

std::mutex api_mutex;
Output output;

// Holds output.lock, if the output is open, keeping mix() out.
class MixLock {
public:
    MixLock() : lock_(output.lock) {
        if (lock_ != nullptr) SDL_LockMutex(lock_);
    }
    ~MixLock() {
        if (lock_ != nullptr) SDL_UnlockMutex(lock_);
    }
    MixLock(const MixLock&) = delete;
    MixLock& operator=(const MixLock&) = delete;

private:
    SDL_mutex* lock_;
};

bool any_playing(const Output& out) {
    return std::any_of(out.songs.begin(), out.songs.end(), [](const FMUSIC_MODULE* song) { return song->playing; });
}

void destroy_output_lock() {
    if (output.wake != nullptr) SDL_DestroyCond(output.wake);
    if (output.lock != nullptr) SDL_DestroyMutex(output.lock);
    output.wake = nullptr;
    output.lock = nullptr;
}

void destroy_song(FMUSIC_MODULE* song) {
    openmpt_module_destroy(song->module);
    delete song;
}

// Runs on SDL's mixing thread. The output is float stereo, as opened.
void SDLCALL mix(void* userdata, Uint8* stream, int length) noexcept {
    Output& out = *static_cast<Output*>(userdata);
    SDL_LockMutex(out.lock);
    // Sleeping here holds SDL's device lock too; nothing of ours takes it,
    // and FSOUND_Close wakes us before SDL's close needs it.
    while (!out.closing && !any_playing(out)) SDL_CondWait(out.wake, out.lock);
    float* mixed = reinterpret_cast<float*>(stream);
    const std::size_t frames = static_cast<std::size_t>(length) / (2 * sizeof(float));
    std::fill(mixed, mixed + frames * 2, 0.0f);
    const std::size_t chunk_frames = out.scratch.size() / 2;
    // Rendering into no room at all would never move on: silence instead.
    if (chunk_frames == 0) {
        SDL_UnlockMutex(out.lock);
        return;
    }
    for (FMUSIC_MODULE* song : out.songs) {
        if (!song->playing) continue;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t want = std::min(frames - done, chunk_frames);
            const std::size_t got = openmpt_module_read_interleaved_float_stereo(
                song->module, out.rate, want, out.scratch.data());
            float* into = mixed + done * 2;
            for (std::size_t i = 0; i < got * 2; ++i) into[i] += out.scratch[i];
            if (got < want) {  // the module has ended (only if it was set not to loop)
                song->playing = false;
                break;
            }
            done += got;
        }
    }
    SDL_UnlockMutex(out.lock);
}

enum class ReadResult { ok, absent, failed };

// Reads a whole regular file. `absent` means there is no file of that name,
// which is what lets the caller go on looking elsewhere; anything else that
// goes wrong is `failed`.
ReadResult read_regular_file(const std::string& path, std::vector<unsigned char>& data) {
#if defined(_WIN32)
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return errno == ENOENT ? ReadResult::absent : ReadResult::failed;
    struct _stat64 info {};
    if (_fstat64(_fileno(file.get()), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        return ReadResult::failed;
    }
    // Too large by its own account: refused unread (see below).
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kLargestFile) return ReadResult::failed;
    data.reserve(static_cast<std::size_t>(info.st_size));
    unsigned char block[65536];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file.get());
        if (got > kLargestFile - data.size() || std::ferror(file.get())) return ReadResult::failed;
        data.insert(data.end(), block, block + got);
        if (got < sizeof block) return ReadResult::ok;
    }
#else
    // O_NONBLOCK so that a named pipe with no writer cannot hang the
    // caller before fstat tells us it is not a regular file.
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } const file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    const int fd = file.fd;
    if (fd < 0) {
        return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::absent : ReadResult::failed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return ReadResult::failed;
    // A file that says it is too large is refused before a byte of it is
    // read; one that is no larger gets its memory at once, instead of
    // doubling its way there.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kLargestFile) return ReadResult::failed;
    data.reserve(static_cast<std::size_t>(info.st_size));
    // Still read to the end rather than trusting st_size, which is 0 for
    // files the kernel makes up on the fly, and which a file still being
    // written outgrows.
    unsigned char block[65536];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return ReadResult::failed;
        if (got == 0) return ReadResult::ok;
        if (static_cast<std::size_t>(got) > kLargestFile - data.size()) return ReadResult::failed;
        data.insert(data.end(), block, block + got);
    }
#endif
}

bool is_relative(const std::string& path) {
#if defined(_WIN32)
    const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
    const bool drive = path.size() >= 2 && path[1] == ':';
    return !rooted && !drive;
#else
    return path.empty() || path[0] != '/';
#endif
}

// The folder this library was loaded from, ending in a separator, or empty
// when it cannot be found out.
std::string library_folder() {
#if defined(_WIN32)
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&FSOUND_GetVersion), &self)) {
        return {};
    }
    char name[MAX_PATH];
    const DWORD length = GetModuleFileNameA(self, name, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const std::string path(name, length);
    const std::size_t cut = path.find_last_of("\\/");
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FSOUND_GetVersion), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::string path = info.dli_fname;
    // Loaded through a descriptor of the file (the program loads the very
    // file it checked): the file itself is where that name leads.
    if (path.starts_with("/proc/self/fd/")) {
        char target[4096];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return {};
        path.assign(target, static_cast<std::size_t>(length));
    }
    const std::size_t cut = path.rfind('/');
#endif
    if (cut == std::string::npos) return {};
    return path.substr(0, cut + 1);
}

struct ModuleDeleter {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};

#if !defined(_WIN32)
// With no sound card, ALSA's library writes its whole failed search for a
// device to stderr (eight lines for "default") before SDL's open returns
// the failure, which the caller reports in its own words. Only that open is
// kept quiet: once the device is open, ALSA speaks as usual.
class QuietAlsaOpen {
public:
    QuietAlsaOpen() {
        const char* driver = SDL_GetCurrentAudioDriver();
        if (!driver || std::string(driver) != "alsa") return;
        // SDL has loaded ALSA's library already; only that copy matters.
        library_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
        if (library_) set_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (set_) set_(&ignore);
    }
    ~QuietAlsaOpen() {
        if (set_) set_(nullptr);  // ALSA's own handler again
        if (library_) dlclose(library_);
    }
    QuietAlsaOpen(const QuietAlsaOpen&) = delete;
    QuietAlsaOpen& operator=(const QuietAlsaOpen&) = delete;

private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void ignore(const char*, int, const char*, int, const char*, ...) {}
    void* library_ = nullptr;
    SetHandler set_ = nullptr;
};
#endif

}  // namespace

extern "C" {

FSOUND_API float FSOUND_CALL FSOUND_GetVersion(void) {
    return kVersion;
}

FSOUND_API signed char FSOUND_CALL FSOUND_Init(int mixrate, int /*maxsoftwarechannels*/, unsigned int /*flags*/) {
    try {
        std::lock_guard<std::mutex> api(api_mutex);
        if (output.device != 0) return 1;
        if (mixrate < kLowestRate || mixrate > kHighestRate) return 0;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;

        SDL_AudioSpec wanted{};
        wanted.freq = mixrate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 2;
        wanted.samples = kBufferFrames;
        wanted.callback = mix;
        wanted.userdata = &output;
        SDL_AudioSpec opened{};
        // No changes allowed: SDL converts to whatever the device takes,
        // so mix() always sees float stereo at the rate asked for.
        SDL_AudioDeviceID device = 0;
        {
#if !defined(_WIN32)
            const QuietAlsaOpen quiet;
#endif
            device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &opened, 0);
        }
        if (device == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return 0;
        }
        output.lock = SDL_CreateMutex();
        output.wake = SDL_CreateCond();
        bool ready = output.lock != nullptr && output.wake != nullptr;
        try {
            if (ready) output.scratch.assign(std::size_t{kBufferFrames} * 2, 0.0f);
        } catch (...) {
            ready = false;
        }
        if (!ready) {
            SDL_CloseAudioDevice(device);  // never unpaused: mix() has not run
            destroy_output_lock();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return 0;
        }
        output.rate = opened.freq;
        output.device = device;
        output.closing = false;
        SDL_PauseAudioDevice(device, 0);  // opened paused; mix() sleeps until a song plays
        return 1;
    } catch (...) {
        return 0;
    }
}

FSOUND_API FMUSIC_MODULE* FSOUND_CALL FMUSIC_LoadSong(const char* name) {
    try {
        if (name == nullptr || *name == '\0') return nullptr;
        std::lock_guard<std::mutex> api(api_mutex);
        if (output.device == 0) return nullptr;

        const std::string given = name;
        std::vector<unsigned char> data;
        ReadResult read = read_regular_file(given, data);
        if (read == ReadResult::absent && is_relative(given)) {
            const std::string folder = library_folder();
            if (!folder.empty()) read = read_regular_file(folder + given, data);
        }
        if (read != ReadResult::ok || data.empty()) return nullptr;

        // Left to itself the decoder works out the length of every subsong
        // while loading, which nothing here needs; for a damaged file with
        // thousands of orders of busy rows that alone takes seconds.
        static const openmpt_module_initial_ctl kLoadOptions[] = {{"load.skip_subsongs_init", "1"},
                                                                  {nullptr, nullptr}};
        std::unique_ptr<openmpt_module, ModuleDeleter> module(openmpt_module_create_from_memory2(
            data.data(), data.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
            nullptr, nullptr, nullptr, kLoadOptions));
        if (!module) return nullptr;
        openmpt_module_set_repeat_count(module.get(), -1);

        auto song = std::make_unique<FMUSIC_MODULE>();
        song->module = module.get();
        {
            MixLock lock;
            output.songs.push_back(song.get());
        }
        module.release();
        return song.release();
    } catch (...) {
        return nullptr;
    }
}

FSOUND_API signed char FSOUND_CALL FMUSIC_PlaySong(FMUSIC_MODULE* mod) {
    try {
        if (mod == nullptr) return 0;
        std::lock_guard<std::mutex> api(api_mutex);
        {
            MixLock lock;
            if (std::find(output.songs.begin(), output.songs.end(), mod) == output.songs.end()) return 0;
            mod->playing = false;
        }
        // Seeking may make the decoder work out the song's length (the scan
        // loading skipped), so it happens with the song out of the mixer and
        // without holding up the mixing thread.
        if (mod->played) openmpt_module_set_position_seconds(mod->module, 0.0);
        mod->played = true;
        MixLock lock;
        mod->playing = true;
        if (output.wake != nullptr) SDL_CondSignal(output.wake);
        return 1;
    } catch (...) {
        return 0;
    }
}

FSOUND_API signed char FSOUND_CALL FMUSIC_FreeSong(FMUSIC_MODULE* mod) {
    try {
        if (mod == nullptr) return 0;
        std::lock_guard<std::mutex> api(api_mutex);
        {
            MixLock lock;
            const auto found = std::find(output.songs.begin(), output.songs.end(), mod);
            if (found == output.songs.end()) return 0;
            output.songs.erase(found);
        }
        destroy_song(mod);
        return 1;
    } catch (...) {
        return 0;
    }
}

FSOUND_API void FSOUND_CALL FSOUND_Close(void) {
    try {
        std::lock_guard<std::mutex> api(api_mutex);
        if (output.device == 0) return;
        {
            MixLock lock;
            output.closing = true;
            SDL_CondSignal(output.wake);
        }
        // Closing waits for a running callback to finish; after it nothing
        // else reads the songs.
        SDL_CloseAudioDevice(output.device);
        output.device = 0;
        destroy_output_lock();
        for (FMUSIC_MODULE* song : output.songs) destroy_song(song);
        output.songs.clear();
        output.scratch = {};
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } catch (...) {
    }
}

}  // extern "C"

#if defined(INFOFILE_FUZZING)
// The module fuzzer compiles this file in and looks at what the decoder made
// of an input through the library's own module, rather than loading every
// input a second time.
openmpt_module* FuzzModuleOf(FMUSIC_MODULE* song) { return song->module; }
#endif

#if defined(INFOFILE_SOUND_TESTING)
// Runs the mixer once the way SDL's mixing thread does, with the library's
// state as it is except for a scratch buffer that is empty.
void mix_without_scratch_for_test(float* stereo, int frames) {
    SDL_LockAudioDevice(output.device);
    std::vector<float> kept;
    kept.swap(output.scratch);
    mix(&output, reinterpret_cast<Uint8*>(stereo), frames * 2 * static_cast<int>(sizeof(float)));
    kept.swap(output.scratch);
    SDL_UnlockAudioDevice(output.device);
}
#endif
