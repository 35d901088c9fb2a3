// `infofile-brochure pack DIR --out FILE`: the check, then the brochure
// pack the player reads (brochure/pack.h).
#pragma once

#include <filesystem>
#include <string_view>

namespace brochure {

// Checks and builds the folder `dir` as `build` does (`skeleton` the
// window's layout, `drawn` the pictures the manifest leaves out) and writes
// its pack to `out`, whole or not at all. Problems go to stderr, one a
// line; returns false if there were any.
bool write_pack(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn,
                const std::filesystem::path& out);

}  // namespace brochure
