// `infofile-brochure export DIR --out OUT [--targets a,b]`: from the players
// beside the tool (the kit) and the checked brochure, each target's folder
// OUT/<id>-<target>/ and what is made of it, with no compiler, linker,
// CMake or Wine.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/brochure/brochure.h"

namespace brochure {

// What every target is made from.
struct ExportInput {
    std::filesystem::path dir;   // the brochure's folder
    Manifest manifest;           // read and checked
    std::string pack;            // its pack (brochure/pack.h)
    std::filesystem::path kit;   // the folder holding the players: the tool's own, or $INFOFILE_KIT
    std::filesystem::path drawn; // the pictures the manifest leaves out, as drawn
};

// One target: `write` fills its folder (new and empty, renamed to
// OUT/<id>-<name> once written); `finish`, if any, then makes what goes
// beside the finished folder in `out` (an archive, an installer), each
// written whole or not at all.
struct ExportTarget {
    const char* name;
    void (*write)(const ExportInput& in, const std::filesystem::path& folder);
    void (*finish)(const ExportInput& in, const std::filesystem::path& out, const std::string& folder_name);
};

// Every target export knows, in the order it writes them.
const std::vector<ExportTarget>& export_targets();

// Checks and packs `dir` (problems to stderr) and writes each of `targets`
// (comma-separated names; empty: all) into `out`. False on a problem.
bool export_brochure(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn,
                     const std::filesystem::path& out, const std::string& targets);

}  // namespace brochure
