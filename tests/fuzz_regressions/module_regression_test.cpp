// Module files that once crashed, hung or confused a loader, each loaded
// through the real sound library and, when it loads, played for a moment
// (a couple of mixing periods) and freed. Every one must give either null
// or a handle that plays and frees, and leave the library able to load our
// own music afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound_api.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> RegressionFiles() {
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
    const std::vector<fs::path> files = RegressionFiles();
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

}  // namespace
