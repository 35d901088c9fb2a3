// The committed music: a module that loads, lasts long enough before it
// repeats, plays the whole way through at a comfortable level, and loops.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

class Music : public testing::Test {
protected:
    // A failed assertion here skips the test's body, but TearDown still runs, which is why module_
    // starts out null and is checked before it is destroyed.
    void SetUp() override {
        std::ifstream in(MUSIC_FILE, std::ios::binary);
        file_.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(file_.empty()) << MUSIC_FILE;
        module_ = openmpt_module_create_from_memory2(file_.data(), file_.size(), openmpt_log_func_silent, nullptr,
                                                     openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(module_, nullptr) << "libopenmpt does not load " << MUSIC_FILE;
    }
    void TearDown() override {
        if (module_ != nullptr) openmpt_module_destroy(module_);
    }

    // Renders from the module's current position and moves it on. The buffer holds two floats a
    // frame, left and right, and is cut to the frames actually delivered, so a result shorter than
    // asked for means the song ended.
    std::vector<float> render(std::size_t frames) {
        std::vector<float> out(frames * 2);
        out.resize(2 * openmpt_module_read_interleaved_float_stereo(module_, kRate, frames, out.data()));
        return out;
    }

    std::vector<char> file_;
    openmpt_module* module_ = nullptr;
};

// Takes both channels' samples together; an empty range gives 0 instead of a division by zero.
double rms(const float* begin, const float* end) {
    double sum = 0;
    for (const float* x = begin; x != end; ++x) sum += static_cast<double>(*x) * *x;
    return end > begin ? std::sqrt(sum / (end - begin)) : 0;
}

TEST_F(Music, IsAnImpulseTrackerModuleOfSeveralChannels) {
    EXPECT_EQ(std::string(file_.data(), 4), "IMPM");
    const char* type = openmpt_module_get_metadata(module_, "type");
    EXPECT_STREQ(type, "it");
    // The library allocated this string, so it goes back through the library's own call, and only
    // after the comparison.
    openmpt_free_string(type);
    EXPECT_LT(file_.size(), 400u * 1024);
    const int channels = openmpt_module_get_num_channels(module_);
    EXPECT_GE(channels, 6);
    EXPECT_LE(channels, 8);
}

// One pass through the song: long enough, never silent for a whole second,
// modest in level and never clipping.
TEST_F(Music, PlaysThroughAtAComfortableLevel) {
    const double seconds = openmpt_module_get_duration_seconds(module_);
    EXPECT_GE(seconds, 45.0);

    openmpt_module_set_repeat_count(module_, 0);
    // Five seconds too many are asked for, so that the song's end, not the request, sets the
    // length: a 60-second song should give 5292000 floats, and 5292000 / 2 / 44100 is 60.
    const std::vector<float> song = render(static_cast<std::size_t>((seconds + 5) * kRate));
    EXPECT_NEAR(song.size() / 2.0 / kRate, seconds, 0.1) << "a single pass ends where the duration says";

    float peak = 0;
    for (float x : song) peak = std::max(peak, std::abs(x));
    EXPECT_LT(peak, 0.9f) << "headroom";
    const double level = rms(song.data(), song.data() + song.size());
    EXPECT_GT(level, 0.03);
    EXPECT_LT(level, 0.25);
    // A second is 88200 floats. A last partial second is left out: 60.5 seconds checks seconds 0
    // to 59.
    for (std::size_t second = 0; (second + 1) * 2 * kRate <= song.size(); ++second) {
        const float* begin = song.data() + second * 2 * kRate;
        EXPECT_GT(rms(begin, begin + 2 * kRate), 0.01) << "second " << second;
    }
}

// Set to repeat forever, as the player sets it, the end runs straight into
// the beginning again.
TEST_F(Music, LoopsWithoutEnding) {
    const double seconds = openmpt_module_get_duration_seconds(module_);
    openmpt_module_set_repeat_count(module_, -1);
    openmpt_module_set_position_seconds(module_, seconds - 1);
    const std::vector<float> across = render(3 * kRate);
    // Without the loop only about one second would come back; stopping here also keeps the pointer
    // below inside the buffer.
    ASSERT_EQ(across.size(), 3u * 2 * kRate);
    // Skips the first second, the song's end, and measures the two after it.
    EXPECT_GT(rms(across.data() + 2 * kRate, across.data() + across.size()), 0.01);
}

}  // namespace
