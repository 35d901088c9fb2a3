// The web page's music loops where the program's player does: the export's
// rendering (tools/brochure/web_music.cpp), played as the page's audio graph
// plays it (start to loop end, then loop start to loop end for ever), is the
// stream libopenmpt renders looping for ever, as the sound library plays it.
// Compared before encoding: the Vorbis encoding after it is lossy by design,
// and the browser test checks that the decoded buffer keeps these frames.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/brochure/web_music.h"

namespace {

// A small ProTracker module: three orders, the last jumping back to the
// second (the song's restart is not its start), rows of two ticks at the
// fastest tempo, patterns cut to 16 rows, every note cut before a pattern
// ends. With `ringing`, a looped note struck near the end sounds on over
// the wrap until the loop's fourth row cuts it: the second pass differs
// from the first at its start.
std::string module_fixture(bool ringing) {
    std::string m(20, '\0');
    m.replace(0, 12, "loop fixture");
    auto u16 = [&m](int v) { m.push_back(static_cast<char>(v >> 8)); m.push_back(static_cast<char>(v & 0xFF)); };
    for (int s = 0; s < 31; ++s) {
        m.append(22, '\0');
        const bool used = s < 2;
        u16(used ? 16 : 0);  // length in words
        m.push_back(0);      // finetune
        m.push_back(used ? 64 : 0);
        u16(0);              // loop start
        u16(used ? 16 : 1);  // loop length: the whole sample, for ever
    }
    m.push_back(3);    // orders
    m.push_back(127);  // no restart byte: the jump says it
    std::string orders(128, '\0');
    orders[1] = 1;
    orders[2] = 2;
    m += orders;
    m += "M.K.";
    struct Cell { int sample = 0, period = 0, effect = 0, param = 0; };
    auto pattern = [&m](const std::vector<std::pair<int, std::vector<std::pair<int, Cell>>>>& rows) {
        std::vector<Cell> cells(64 * 4);
        for (const auto& [row, channels] : rows)
            for (const auto& [ch, cell] : channels) cells[row * 4 + ch] = cell;
        for (const Cell& c : cells) {
            m.push_back(static_cast<char>((c.sample & 0xF0) | (c.period >> 8)));
            m.push_back(static_cast<char>(c.period & 0xFF));
            m.push_back(static_cast<char>(((c.sample & 0x0F) << 4) | c.effect));
            m.push_back(static_cast<char>(c.param));
        }
    };
    const Cell cut{0, 0, 0xE, 0xC0};  // the note stops
    // The intro: its own note, cut before the end, the speed (2 ticks a row) and tempo (255).
    pattern({{0, {{0, {1, 428, 0xF, 2}}, {1, {0, 0, 0xF, 255}}}}, {12, {{0, cut}}}, {15, {{2, {0, 0, 0xD, 0}}}}});
    // The loop's first pattern: a note, and channel 1 cut on row 4.
    pattern({{0, {{0, {1, 214, 0, 0}}}}, {4, {{1, cut}}}, {15, {{2, {0, 0, 0xD, 0}}}}});
    // Its second: a note, cut before the end, the ringing one if asked, and the jump back to order 1.
    std::vector<std::pair<int, std::vector<std::pair<int, Cell>>>> last = {
        {0, {{0, {1, 320, 0, 0}}}}, {12, {{0, cut}}}, {15, {{2, {0, 0, 0xB, 1}}}}};
    if (ringing) last.push_back({8, {{1, {2, 160, 0, 0}}}});
    pattern(last);
    for (int i = 0; i < 32; ++i) m.push_back(static_cast<char>(i < 16 ? 100 : -100));  // a square
    for (int i = 0; i < 32; ++i) m.push_back(static_cast<char>(i * 8 - 128));          // a saw
    return m;
}

// The program's stream (sound/sound.cpp: the same load option, repeat -1),
// `frames` long, read in pieces of another size than the export's; and,
// polled a frame at a time, where the order steps back from 2 to 1 (the
// wraps) and where order 1 first starts (the restart).
struct Desktop {
    std::vector<float> pcm;
    std::vector<std::size_t> wraps;
    std::size_t restart = 0;
};

Desktop desktop(const std::string& bytes, std::size_t frames) {
    static const openmpt_module_initial_ctl kLoadOptions[] = {{"load.skip_subsongs_init", "1"}, {nullptr, nullptr}};
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                             openmpt_error_func_ignore, nullptr, nullptr, nullptr, kLoadOptions);
    EXPECT_NE(mod, nullptr);
    Desktop d;
    if (!mod) return d;
    openmpt_module_set_repeat_count(mod, -1);
    int order = -1;
    bool restarted = false;
    for (std::size_t f = 0; f < frames; ++f) {
        float frame[2];
        if (openmpt_module_read_interleaved_float_stereo(mod, brochure::kWebMusicRate, 1, frame) != 1) break;
        d.pcm.insert(d.pcm.end(), frame, frame + 2);
        const int now = openmpt_module_get_current_order(mod);
        if (now == 1 && !restarted) d.restart = f, restarted = true;
        if (now == 1 && order == 2) d.wraps.push_back(f);
        order = now;
    }
    openmpt_module_destroy(mod);
    return d;
}

struct Case {
    const char* name;
    bool ringing;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WebMusicLoop : public ::testing::TestWithParam<Case> {};

TEST_P(WebMusicLoop, PlaysAsTheProgramLoopingForEver) {
    const std::string bytes = module_fixture(GetParam().ringing);
    const brochure::WebSong song = brochure::render_web_song(bytes, "fixture.mod");
    ASSERT_EQ(song.pcm.size(), 2 * song.frames);
    ASSERT_LT(song.loop_start, song.loop_end);
    ASSERT_EQ(song.loop_end, song.frames);
    const std::size_t loop = song.loop_end - song.loop_start;
    const Desktop d = desktop(bytes, song.loop_end + 3 * loop);
    ASSERT_GE(d.wraps.size(), 2u);
    ASSERT_GT(d.restart, 0u);

    // The loop is exactly as long as libopenmpt's, wrap to wrap, and its
    // points lie the same distance past the restart and the wrap.
    EXPECT_EQ(loop, d.wraps[1] - d.wraps[0]);
    const std::size_t rings = song.loop_end - d.wraps[0];
    EXPECT_EQ(song.loop_start, d.restart + rings);
    if (GetParam().ringing) {
        // The note struck before the end sounds into the loop (it is cut on
        // row 4, and the player's Amiga filter lets its tail die away
        // after): the seams lie past it, inside the loop.
        EXPECT_GT(rings, 0u);
        EXPECT_LT(rings, loop);
    } else {
        // Nothing sounds over the wrap: the loop points are libopenmpt's
        // wrap and restart themselves, to the frame.
        EXPECT_EQ(song.loop_end, d.wraps[0]);
        EXPECT_EQ(song.loop_start, d.restart);
    }

    // Played as the page plays it, it is the program's stream through
    // three more loops.
    std::size_t differing = 0, first = 0;
    for (std::size_t f = 0; f < d.pcm.size() / 2; ++f) {
        const std::size_t at = f < song.loop_end ? f : song.loop_start + (f - song.loop_end) % loop;
        for (int c = 0; c < 2; ++c) {
            if (std::fabs(song.pcm[2 * at + c] - d.pcm[2 * f + c]) > brochure::kWebLoopTolerance && differing++ == 0) first = f;
        }
    }
    EXPECT_EQ(differing, 0u) << "first at frame " << first << " (loop " << song.loop_start << ".." << song.loop_end << ")";
    // And it is music, not silence.
    float peak = 0;
    for (float v : song.pcm) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Songs, WebMusicLoop,
                         ::testing::Values(Case{"quiet_seam", false}, Case{"ringing_over_the_seam", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebMusic, RefusesWhatIsNoMusic) {
    EXPECT_ANY_THROW(brochure::render_web_song(std::string(100, 'x'), "noise.it"));
}

}  // namespace
