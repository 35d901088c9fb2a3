// The whole folder, checked and built into the window's resource: the
// window's layout (window/resource/) with the brochure's texts, colours,
// pictures and pages put in. Every problem is found at once.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "brochure/manifest.h"

namespace brochure {

struct Built {
    std::vector<Problem> problems;
    Manifest manifest;
    nlohmann::ordered_json resource;                        // meaningful only without problems
    std::map<std::string, std::filesystem::path> pictures;  // embedded name -> file
    // Per section: the page's height and whether it scrolls.
    std::array<int, 4> page_heights{};
};

// `skeleton` is the window's layout; `drawn` is where the art tool put the
// pictures the manifest does not name (empty: there are none).
Built build(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn = {});

}  // namespace brochure
