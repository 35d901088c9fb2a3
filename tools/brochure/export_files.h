// What every native export target does with files and programs: read a
// file of bounded size, take a picture the manifest names or the one drawn
// for it, and start a packaging program with a fixed argument list.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/brochure/export.h"

namespace brochure {

// The whole of `file`, refused (with the reason) past `limit` bytes.
std::string read_whole(const std::filesystem::path& file, std::uintmax_t limit);

// The picture of `kind` the brochure names, read inside its folder, else
// the one drawn for it.
std::string picture_of(const ExportInput& in, const std::string& kind);

// Runs `argv` (a fixed list, no shell between: nothing in a brochure can
// change what runs) and waits; throws unless it exits 0. `which` says,
// when it cannot start, where the program comes from.
void run_program(const std::vector<std::string>& argv, std::string_view which = {});

}  // namespace brochure
