// The mixer, called as SDL's mixing thread calls it, with a song playing but
// no room to render it in: it must come back with silence, not loop.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "sound/sound_api.h"

void mix_without_scratch_for_test(float* stereo, int frames);

namespace {

TEST(Mixer, ReturnsSilenceWithoutScratchSpace) {
    ASSERT_EQ(FSOUND_Init(44100, 32, 2), 1);
    FMUSIC_MODULE* song = FMUSIC_LoadSong(MUSIC_FILE);
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(FMUSIC_PlaySong(song), 1);
    std::vector<float> stereo(2 * 512, 1.0f);
    mix_without_scratch_for_test(stereo.data(), 512);
    for (float sample : stereo) ASSERT_EQ(sample, 0.0f);
    FMUSIC_FreeSong(song);
    FSOUND_Close();
}

}  // namespace
