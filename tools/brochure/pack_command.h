// `infofile-brochure pack DIR --out FILE`: the check, then the brochure
// pack the player reads (brochure/pack.h).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "brochure/brochure.h"

namespace brochure {

// Checks and builds the folder `dir` as `build` does (`skeleton` the
// window's layout, `drawn` the pictures the manifest leaves out) and writes
// its pack to `out`, whole or not at all. Problems go to stderr, one a
// line; returns false if there were any.
bool write_pack(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn,
                const std::filesystem::path& out);

// The same pack's bytes, and the manifest it was made from; nothing when
// the check found a problem (each on stderr, one a line).
std::optional<std::string> make_pack(const std::filesystem::path& dir, std::string_view skeleton,
                                     const std::filesystem::path& drawn, Manifest* manifest = nullptr);

// Writes `bytes` to `file` whole or not at all: under another name first,
// then renamed over it.
void write_whole(const std::filesystem::path& file, std::string_view bytes);

}  // namespace brochure
