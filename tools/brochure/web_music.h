// The brochure's music for the web page: rendered at export time as the
// program's sound library plays it (libopenmpt, looping for ever), then
// encoded as Ogg Vorbis for an AudioBufferSourceNode that loops it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace brochure {

constexpr int kWebMusicRate = 44100;

// The song's intro and one loop, float stereo interleaved at
// kWebMusicRate. Played from its start to loop_end and then from
// loop_start to loop_end for ever, it is the stream libopenmpt renders
// with its repeat count at -1, as the program plays it (within
// kWebLoopTolerance where a seam is not bit-exact). loop_end is where
// libopenmpt wraps back to the song's restart position, moved on past
// the part of the first loop that the song's end still sounds into (its
// ringing notes), so that both seams are the desktop's own.
struct WebSong {
    std::vector<float> pcm;
    std::size_t frames = 0;
    std::size_t loop_start = 0;
    std::size_t loop_end = 0;
};

// Two renderings of the same position differ by at most this per sample
// for the seam to count as the same: about -100 dB, far below what the
// Vorbis encoding after it changes (its error is around -40 dB).
constexpr float kWebLoopTolerance = 1e-5f;

// `what` names the file in messages. Throws ui::Exception when the music
// does not load or renders nothing.
WebSong render_web_song(const std::string& module_bytes, const std::string& what);

// The song's first `frames` frames as Ogg Vorbis, at about 64 kbit/s.
std::string encode_web_song(const WebSong& song);

}  // namespace brochure
