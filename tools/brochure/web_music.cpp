#include "tools/brochure/web_music.h"

#include <libopenmpt/libopenmpt.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <map>
#include <utility>
#include <memory>

#include "ui/exception.h"

namespace brochure {
namespace {

// Ten minutes at most: a song that never ends is cut there.
constexpr std::size_t kMaxFrames = std::size_t(kWebMusicRate) * 600;

struct ModuleDeleter {
    void operator()(openmpt_module* m) const { openmpt_module_destroy(m); }
};

// The module with the program's own load options (sound/sound.cpp),
// played `repeats` more times after the first (-1: for ever).
std::unique_ptr<openmpt_module, ModuleDeleter> load(const std::string& bytes, int repeats, const std::string& what) {
    static const openmpt_module_initial_ctl kLoadOptions[] = {{"load.skip_subsongs_init", "1"}, {nullptr, nullptr}};
    std::unique_ptr<openmpt_module, ModuleDeleter> mod(openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr,
        kLoadOptions));
    if (!mod) throw ui::Exception(what + ": the music does not load");
    openmpt_module_set_repeat_count(mod.get(), repeats);
    return mod;
}

// Renders until the module stops (or `limit` frames); returns the frames.
std::size_t render(openmpt_module* mod, std::size_t limit, std::vector<float>* pcm) {
    std::vector<float> chunk(4096 * 2);
    std::size_t frames = 0;
    while (frames < limit) {
        const std::size_t want = std::min<std::size_t>(4096, limit - frames);
        const std::size_t got = openmpt_module_read_interleaved_float_stereo(mod, kWebMusicRate, want, chunk.data());
        if (got == 0) break;
        if (pcm) pcm->insert(pcm->end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(2 * got));
        frames += got;
    }
    return frames;
}

bool same(const std::vector<float>& pcm, std::size_t a, std::size_t b) {
    return std::fabs(pcm[2 * a] - pcm[2 * b]) <= kWebLoopTolerance &&
           std::fabs(pcm[2 * a + 1] - pcm[2 * b + 1]) <= kWebLoopTolerance;
}

}  // namespace

WebSong render_web_song(const std::string& module_bytes, const std::string& what) {
    WebSong song;
    // How long the song plays once, as libopenmpt tells it (a repeat count
    // of 0 stops there, after a short tail of its own).
    const std::size_t once = render(load(module_bytes, 0, what).get(), kMaxFrames, nullptr);
    if (once == 0) throw ui::Exception(what + ": the music renders nothing");

    // The stream the program plays, looping for ever, a frame at a time up
    // to there: after each frame the module says which row that frame's
    // tick plays, so where each row starts is known to the frame, and the
    // wrap is the last step back to an earlier row (a pattern's own loop
    // steps back too, but before the song's end).
    auto mod = load(module_bytes, -1, what);
    std::map<std::pair<int, int>, std::size_t> row_start;  // where each row first starts
    std::pair<int, int> row{-1, -1};
    std::size_t wrap = 0, restart = 0;
    for (std::size_t f = 0; f < once; ++f) {
        float frame[2];
        if (openmpt_module_read_interleaved_float_stereo(mod.get(), kWebMusicRate, 1, frame) != 1) break;
        song.pcm.insert(song.pcm.end(), frame, frame + 2);
        const std::pair<int, int> now{openmpt_module_get_current_order(mod.get()), openmpt_module_get_current_row(mod.get())};
        if (now == row) continue;
        if (now < row && row_start.count(now)) {
            wrap = f;
            restart = row_start[now];
        }
        row_start.emplace(now, f);
        row = now;
    }
    const std::size_t loop = wrap - restart;
    if (wrap == 0 || loop == 0) {
        // A song that never steps back: once through, looped whole.
        render(mod.get(), once - song.pcm.size() / 2, &song.pcm);
        song.frames = song.loop_end = song.pcm.size() / 2;
        return song;
    }
    // On to one more loop after the wrap, which sounds as the part of the
    // first pass from the restart to the end except where the song's end
    // still rings into it. Found from the end back, the seams move past
    // that part, into the second pass; a loop that never settles is kept
    // whole.
    const std::size_t have = song.pcm.size() / 2;
    if (wrap + loop > have && render(mod.get(), wrap + loop - have, &song.pcm) < wrap + loop - have)
        throw ui::Exception(what + ": the music stops inside its own loop");
    std::size_t rings = loop;  // frames of the second pass that differ from the first
    while (rings > 0 && same(song.pcm, restart + rings - 1, wrap + rings - 1)) --rings;
    song.loop_start = restart + rings;
    song.loop_end = wrap + rings;
    song.frames = song.loop_end;
    song.pcm.resize(2 * song.frames);
    return song;
}

std::string encode_web_song(const WebSong& song) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // About 64 kbit/s: the loop stays well inside the page's two megabytes.
    if (vorbis_encode_init_vbr(&vi, 2, kWebMusicRate, 0.0f) != 0) {
        vorbis_info_clear(&vi);
        throw ui::Exception("cannot start the music encoder");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string out;
    ogg_page og;
    ogg_packet op;
    auto flush_pages = [&](bool force) {
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.append(reinterpret_cast<const char*>(og.header), static_cast<std::size_t>(og.header_len));
            out.append(reinterpret_cast<const char*>(og.body), static_cast<std::size_t>(og.body_len));
        }
    };
    {
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        flush_pages(true);
    }
    for (std::size_t at = 0;;) {
        const std::size_t got = std::min<std::size_t>(4096, song.frames - at);
        if (got == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** in = vorbis_analysis_buffer(&vd, static_cast<int>(got));
            for (std::size_t i = 0; i < got; ++i) {
                in[0][i] = song.pcm[2 * (at + i)];
                in[1][i] = song.pcm[2 * (at + i) + 1];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(got));
            at += got;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flush_pages(false);
            }
        }
        if (got == 0) break;
    }
    flush_pages(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace brochure
