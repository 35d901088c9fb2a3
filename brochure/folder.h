// A brochure's folder as the tool reads it: only what lies inside it, by
// plain names, each file within its size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "brochure/manifest.h"
#include "ui/pixels.h"

namespace brochure {

// Files above these sizes are refused without being read.
constexpr std::uintmax_t kMaxManifestBytes = 64 * 1024;
constexpr std::uintmax_t kMaxPageBytes = 256 * 1024;
constexpr std::uintmax_t kMaxPictureBytes = 8 * 1024 * 1024;
constexpr std::uintmax_t kMaxMusicBytes = 32 * 1024 * 1024;

// Reads a regular file whole, refusing one above `limit` bytes without
// reading it, and a symbolic link. Returns false with `error` set.
bool read_limited(const std::filesystem::path& file, std::uintmax_t limit, std::string& out, std::string& error);

// A PNG's (or a JPEG's) size from its header alone; false if the bytes are
// not one.
bool picture_size(std::string_view bytes, bool png, int& width, int& height);

// Whether a name from the manifest is a plain relative path: letters,
// digits, '-', '_' and '.' (never first in a part), parts separated by '/'
// where `folders` allows them.
bool plain_name(std::string_view name, bool folders);
// The name as a message shows it: control characters as \uXXXX.
std::string shown_name(std::string_view name);
// read_limited of `dir`/`name`, only if the file lies inside `dir`;
// `resolved` gets the file actually read.
bool read_inside(const std::filesystem::path& dir, std::string_view name, std::uintmax_t limit, std::string& out,
                 std::string& error, std::filesystem::path* resolved = nullptr);

// A picture of the brochure's: from inside the folder `dir` when it is the
// brochure's `own`, else from the folder the art tool drew it in.
bool read_picture(const std::filesystem::path& dir, const std::string& name, bool own, std::string& bytes,
                  std::filesystem::path& resolved, std::string& error);

// The background the manifest names, decoded, if it is one the check would
// take (inside the folder, 800 x 600); false otherwise.
bool read_own_background(const std::filesystem::path& dir, const Manifest& m, ui::Pixels& out);

}  // namespace brochure
