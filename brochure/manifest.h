// The manifest, brochure.json: names, web address, the four sections,
// colours, pictures, music, package and desktop ids.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "brochure/problem.h"

namespace brochure {

struct Section {
    std::string title;
    std::string hint;
    std::string page;  // relative to the folder
    Position title_at, hint_at, page_at;
};

struct Manifest {
    std::string id, name, version, title, web_address, credits_hint, summary, description;
    std::string music, package, desktop_id;
    // The package's: who makes it ("Name <address>"), and the brochure's
    // own copyright and licence (its texts, pictures and music).
    std::string maintainer, copyright, licence;
    std::array<Section, 4> sections;
    std::vector<Section> extra_sections;  // listed past the fourth: a problem, but their pages are checked
    std::map<std::string, std::uint32_t> colours;     // name -> 0xRRGGBB
    std::map<std::string, std::string> pictures;      // name -> file relative to the folder
    std::map<std::string, Position> pictures_at;
    Position music_at, credits_hint_at, web_address_at;
};

// The pictures a manifest may name, and the size each must have.
struct PictureKind {
    const char* name;
    int width, height;
    bool required;  // otherwise the art tool draws it from the manifest
};
const std::vector<PictureKind>& picture_kinds();

// Whether `id` may be a brochure's id, by the check's rule: letters, digits
// and '-', at least one.
bool valid_id(std::string_view id);

// An id made of a folder's name, for a brochure started there: lower case,
// Western European letters without their accents, anything else between
// words as one '-'. Empty when nothing of the name is a letter or a digit.
std::string id_from_name(std::string_view name);

// Reads a manifest's text; problems go to `problems` under `file`.
Manifest read_manifest(std::string_view text, const std::string& file, std::vector<Problem>& problems);

}  // namespace brochure
