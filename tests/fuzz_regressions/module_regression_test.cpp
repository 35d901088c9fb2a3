// Module files that once crashed, hung or confused a loader, each loaded
// through the real sound library and, when it loads, played for a moment
// (a couple of mixing periods) and freed. Every one must give either null
// or a handle that plays and frees, and leave the library able to load our
// own music afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound_api.h"

// Counting the blocks allocated: the load's work, in a unit a busy machine
// does not stretch. The sanitizers bring their own allocator.
#if defined(__SANITIZE_ADDRESS__)
#  define COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define COUNTS_ALLOCATIONS 0
#  endif
#endif
#if !defined(COUNTS_ALLOCATIONS)
#  define COUNTS_ALLOCATIONS 1
std::atomic<long> allocations{0};
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* malloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
#endif

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> regression_files() {
    std::vector<fs::path> files;
    std::stringstream dirs(REGRESSION_DIRS);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ModuleRegressions, EveryFileLoadsAsNullOrAsASongThatPlaysAndFrees) {
    ASSERT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy") << "run through CTest, which sets the dummy driver";
    ASSERT_EQ(FSOUND_Init(44100, 32, 2), 1);
    const std::vector<fs::path> files = regression_files();
    ASSERT_FALSE(files.empty()) << "no files under " << REGRESSION_DIRS;
    int loaded = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        // Said before the load, so a crash leaves the culprit's name behind.
        std::fprintf(stderr, "loading %s\n", file.c_str());
        FMUSIC_MODULE* song = FMUSIC_LoadSong(file.c_str());
        if (song != nullptr) {
            ++loaded;
            EXPECT_EQ(FMUSIC_PlaySong(song), 1);
            // The dummy driver mixes in real time, about every 46 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(FMUSIC_FreeSong(song), 1);
        }
        FMUSIC_MODULE* music = FMUSIC_LoadSong(MUSIC_FILE);
        EXPECT_NE(music, nullptr) << "our own music no longer loads after this file";
        FMUSIC_FreeSong(music);
    }
    std::printf("%zu files, %d loaded as songs\n", files.size(), loaded);
    FSOUND_Close();
}

// A damaged module of thousands of orders of busy rows: working out the
// length of every subsong while loading it (which nothing here needs) took
// seconds. The decoder keeps what it visits of each order while it does,
// so the work shows as a count of blocks allocated, some 4,000 more than
// the load itself needs.
TEST(ModuleRegressions, LoadingDoesNotWorkOutTheLengthOfEverySubsong) {
#if COUNTS_ALLOCATIONS
    ASSERT_EQ(FSOUND_Init(44100, 32, 2), 1);
    const std::string file = std::string(REGRESSION_DIRS).substr(0, std::string(REGRESSION_DIRS).find(':')) +
                             "/it_slow_song_length_scan.it";
    const long before = allocations.load();
    FMUSIC_MODULE* song = FMUSIC_LoadSong(file.c_str());
    const long used = allocations.load() - before;
    ASSERT_NE(song, nullptr);
    std::printf("loading %s: %ld blocks allocated\n", file.c_str(), used);
    EXPECT_LT(used, 6000);
    FMUSIC_FreeSong(song);
    FSOUND_Close();
#else
    GTEST_SKIP() << "the sanitizers' allocator is not counted";
#endif
}

}  // namespace
