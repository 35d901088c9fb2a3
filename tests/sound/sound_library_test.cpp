// The sound library itself, under SDL's disk audio driver: it writes what
// the device would play, in real time, as raw float stereo to a file, so
// the samples prove that the music plays and that it stops.
#include <gtest/gtest.h>
#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound_api.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr std::size_t kFrameBytes = 2 * sizeof(float);

std::vector<char> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::uintmax_t size_of(const fs::path& path) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// Waits for the disk driver to have written at least `bytes`; the driver
// paces itself in real time, so this is how long the music has played.
// Polling instead of sleeping a fixed time keeps a busy machine from
// failing the test.
bool wait_for_output(const fs::path& path, std::uintmax_t bytes) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (size_of(path) < bytes) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether SDL's mixing thread sleeps in the library's mix() for want of a
// song: a wait on a condition variable, which SDL's audio thread makes
// nowhere else (playing, it sleeps between buffers as the disk driver paces
// itself, and takes a lock only for a moment, which is a different wait).
bool mixing_thread_asleep() {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("SDLAudioP", 0) != 0) continue;
        std::ifstream call(task.path() / "syscall");
        long number = -1;
        std::string address, operation;
        if (!(call >> number >> address >> operation) || number != SYS_futex) continue;
        const unsigned long op = std::strtoul(operation.c_str(), nullptr, 16);
        if ((op & FUTEX_CMD_MASK) == FUTEX_WAIT_BITSET) return true;
    }
    return false;
}

// Waits for the output to pause: the mixing thread asleep with nothing to
// play, after which nothing more is written. Returns the size written by
// then, or nothing when it never pauses.
std::optional<std::uintmax_t> wait_for_pause(const fs::path& path) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
        if (mixing_thread_asleep()) return size_of(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

std::vector<float> read_samples(const fs::path& path, std::uintmax_t from_byte = 0) {
    const std::vector<char> bytes = read_bytes(path);
    std::vector<float> samples;
    for (std::size_t at = from_byte - from_byte % sizeof(float); at + sizeof(float) <= bytes.size(); at += sizeof(float)) {
        float x;
        std::memcpy(&x, bytes.data() + at, sizeof x);
        samples.push_back(x);
    }
    return samples;
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float x : samples) sum += static_cast<double>(x) * x;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

// Each test gets its own output file and a closed library afterwards.
class SoundLibrary : public testing::Test {
protected:
    void SetUp() override {
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        folder_ = fs::path(testing::TempDir()) / ("sound_" + name + "_" + std::to_string(getpid()));
        fs::create_directories(folder_);
        output_ = folder_ / "output.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    }
    void TearDown() override {
        FSOUND_Close();
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_;
    fs::path output_;
};

// The output runs only while a song plays: an open output with nothing to
// play writes nothing at all, and freeing the last song pauses it again.
TEST_F(SoundLibrary, PlaysTheMusicOnItsOwnAndPausesWhileNothingPlays) {
    constexpr std::uintmax_t kBufferBytes = 2048 * kFrameBytes;
    ASSERT_GE(FSOUND_GetVersion(), 3.4f);
    ASSERT_EQ(FSOUND_Init(kRate, 32, 2), 1);
    FMUSIC_MODULE* song = FMUSIC_LoadSong(MUSIC_FILE);
    ASSERT_NE(song, nullptr);
    // SDL's thread may write one silent buffer while the device opens,
    // before the library takes over; after that, nothing.
    const std::optional<std::uintmax_t> idle = wait_for_pause(output_);
    ASSERT_TRUE(idle.has_value()) << "an output with nothing to play keeps writing";
    EXPECT_LE(*idle, kBufferBytes);
    EXPECT_EQ(rms(read_samples(output_)), 0.0);

    ASSERT_EQ(FMUSIC_PlaySong(song), 1);
    // A second of music, rendered by the library's own thread.
    ASSERT_TRUE(wait_for_output(output_, kRate * kFrameBytes));
    const std::vector<float> music = read_samples(output_);
    EXPECT_GT(rms(music), 0.01);
    for (float x : music) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LE(std::abs(x), 1.0f) << "clipping";
    }

    // Once freed, at most the buffers already mixed still reach the file.
    const std::uintmax_t playing_until = size_of(output_);
    ASSERT_EQ(FMUSIC_FreeSong(song), 1);
    const std::optional<std::uintmax_t> paused_at = wait_for_pause(output_);
    ASSERT_TRUE(paused_at.has_value()) << "the output never paused";
    EXPECT_LE(*paused_at, playing_until + 3 * kBufferBytes);

    // Playing again resumes the output, from the new song's start.
    FMUSIC_MODULE* again = FMUSIC_LoadSong(MUSIC_FILE);
    ASSERT_EQ(FMUSIC_PlaySong(again), 1);
    ASSERT_TRUE(wait_for_output(output_, *paused_at + kRate / 2 * kFrameBytes));
    EXPECT_GT(rms(read_samples(output_, *paused_at)), 0.01);
}

TEST_F(SoundLibrary, AnOutputThatDoesNotOpenRefusesEverything) {
    struct Case {
        const char* driver;
        std::string file;
        int rate;
    };
    const Case cases[] = {
        {"disk", "/nonexistent-folder/output.raw", kRate},  // the driver starts, the device does not open
        {"no-such-driver", output_.string(), kRate},
        {"disk", output_.string(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.file + " " + std::to_string(c.rate));
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        setenv("SDL_DISKAUDIOFILE", c.file.c_str(), 1);
        EXPECT_EQ(FSOUND_Init(c.rate, 32, 2), 0);
        EXPECT_EQ(FMUSIC_LoadSong(MUSIC_FILE), nullptr);
        FSOUND_Close();
    }
}

TEST_F(SoundLibrary, HandlesAndCallsOutOfOrderAreHarmless) {
    FSOUND_Close();  // never opened
    EXPECT_EQ(FMUSIC_LoadSong(MUSIC_FILE), nullptr) << "no output, no song";
    EXPECT_EQ(FMUSIC_PlaySong(nullptr), 0);
    EXPECT_EQ(FMUSIC_FreeSong(nullptr), 0);

    ASSERT_EQ(FSOUND_Init(kRate, 32, 2), 1);
    EXPECT_EQ(FSOUND_Init(kRate, 32, 2), 1) << "already open";
    FMUSIC_MODULE* song = FMUSIC_LoadSong(MUSIC_FILE);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(FMUSIC_FreeSong(song), 1);
    EXPECT_EQ(FMUSIC_FreeSong(song), 0) << "freeing twice";
    EXPECT_EQ(FMUSIC_PlaySong(song), 0) << "a freed song";

    // Closing releases songs still loaded and playing; the output can then
    // be opened again.
    ASSERT_EQ(FMUSIC_PlaySong(FMUSIC_LoadSong(MUSIC_FILE)), 1);
    FSOUND_Close();
    FSOUND_Close();
    ASSERT_EQ(FSOUND_Init(kRate, 32, 2), 1);
    EXPECT_NE(FMUSIC_LoadSong(MUSIC_FILE), nullptr);
}

// A relative name is looked for in the current folder first and, only when
// there is no such file there, beside the library (where the build puts
// the music).
TEST_F(SoundLibrary, RelativeNamesFallBackToTheLibrarysFolder) {
    const fs::path was = fs::current_path();
    fs::current_path(folder_);
    ASSERT_EQ(FSOUND_Init(kRate, 32, 2), 1);
    EXPECT_NE(FMUSIC_LoadSong("invkp3.it"), nullptr) << "found beside the library";
    EXPECT_EQ(FMUSIC_LoadSong("no-such-music.it"), nullptr);
    write_bytes(folder_ / "invkp3.it", std::vector<char>(1000, 'x'));
    EXPECT_EQ(FMUSIC_LoadSong("invkp3.it"), nullptr) << "the current folder's file wins, even when it is no module";
    fs::current_path(was);
}

// Anything that is not a loadable module gives null: no crash, no hang,
// and the library goes on working.
struct BadFile {
    const char* what;
    std::function<std::string(const fs::path& folder)> make;  // returns the name to load
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }

class BadModuleFile : public SoundLibrary, public testing::WithParamInterface<BadFile> {};

TEST_P(BadModuleFile, LoadsAsNull) {
    const std::string name = GetParam().make(folder_);
    ASSERT_EQ(FSOUND_Init(kRate, 32, 2), 1);
    EXPECT_EQ(FMUSIC_LoadSong(name.c_str()), nullptr);
    EXPECT_NE(FMUSIC_LoadSong(MUSIC_FILE), nullptr) << "still loads a good module afterwards";
}

std::string write(const fs::path& path, const std::vector<char>& bytes) {
    write_bytes(path, bytes);
    return path.string();
}

std::vector<char> garbage(std::size_t size) {
    std::vector<char> bytes(size);
    std::uint32_t state = 0x9E3779B9u;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::vector<char> music_head(std::size_t size) {
    std::vector<char> bytes = read_bytes(MUSIC_FILE);
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadModuleFile,
    testing::Values(
        BadFile{"missing", [](const fs::path& f) { return (f / "missing.it").string(); }},
        BadFile{"missing_relative", [](const fs::path&) { return std::string("no-such-folder/missing.it"); }},
        BadFile{"path_through_a_file",
                [](const fs::path& f) { return write(f / "plain", {'x'}) + "/invkp3.it"; }},
        BadFile{"directory", [](const fs::path& f) { return f.string(); }},
        BadFile{"empty_name", [](const fs::path&) { return std::string(); }},
        BadFile{"empty_file", [](const fs::path& f) { return write(f / "empty.it", {}); }},
        BadFile{"garbage", [](const fs::path& f) { return write(f / "garbage.it", garbage(4096)); }},
        BadFile{"truncated_header", [](const fs::path& f) { return write(f / "head.it", music_head(100)); }},
        BadFile{"named_pipe_without_writer",
                [](const fs::path& f) {
                    const fs::path pipe = f / "pipe.it";
                    mkfifo(pipe.c_str(), 0600);
                    return pipe.string();
                }},
        // Reading a process's memory at address 0 fails with EIO, even for root.
        BadFile{"unreadable", [](const fs::path&) { return std::string("/proc/self/mem"); }}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.what); });

// Bytes this thread has read from files so far.
std::uint64_t bytes_read_by_this_thread() {
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// A file larger than any module, a 10 GB hole here, is refused before it
// is read: reading it up to the limit first took some 150 MB of memory.
TEST_F(SoundLibrary, AFileOverTheSizeLimitIsRefusedUnread) {
    const fs::path huge = folder_ / "huge.it";
    write_bytes(huge, music_head(1 << 20));
    fs::resize_file(huge, std::uintmax_t{10} << 30);
    ASSERT_EQ(FSOUND_Init(kRate, 32, 2), 1);
    const std::uint64_t before = bytes_read_by_this_thread();
    EXPECT_EQ(FMUSIC_LoadSong(huge.c_str()), nullptr);
    EXPECT_LT(bytes_read_by_this_thread() - before, std::uint64_t{1} << 20);
    EXPECT_NE(FMUSIC_LoadSong(MUSIC_FILE), nullptr) << "still loads a good module afterwards";
}

TEST_F(SoundLibrary, NullNameLoadsAsNull) {
    ASSERT_EQ(FSOUND_Init(kRate, 32, 2), 1);
    EXPECT_EQ(FMUSIC_LoadSong(nullptr), nullptr);
}

TEST_F(SoundLibrary, FileWithoutReadPermissionLoadsAsNull) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file; the unreadable case above covers root";
    const fs::path locked = folder_ / "locked.it";
    fs::copy_file(MUSIC_FILE, locked);
    fs::permissions(locked, fs::perms::none);
    ASSERT_EQ(FSOUND_Init(kRate, 32, 2), 1);
    EXPECT_EQ(FMUSIC_LoadSong(locked.c_str()), nullptr);
}

}  // namespace
