// `infofile-brochure export DIR --out OUT [--targets a,b]`: the brochure as
// something a visitor opens without building anything. The native targets
// come from the players beside the tool (the kit) and the checked
// brochure's pack, each as OUT/<id>-<target>/ and what is made of it, with
// no compiler, linker, CMake or Wine; the web target is the window built
// for the browser (export.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "brochure/brochure.h"

namespace brochure {

// What every target is made from.
struct ExportInput {
    std::filesystem::path dir;   // the brochure's folder
    Manifest manifest;           // read and checked
    std::string pack;            // its pack (brochure/pack.h)
    std::filesystem::path kit;   // the folder holding the players: the tool's own, or $INFOFILE_KIT
    std::filesystem::path drawn; // the pictures the manifest leaves out, as the art tool drew them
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

// The targets made from a player and the brochure's pack, in the order
// export writes them (the web target is export.cpp's own).
const std::vector<ExportTarget>& export_targets();

// What the tool hands the export: the window's layout, the tool's own
// embedded files (the quit glyph, the web page's script) and the drawing of
// the pictures a manifest leaves out (returns their folder, or empty).
struct ExportTools {
    std::string_view skeleton;
    std::function<std::string_view(std::string_view name)> embedded;
    std::function<std::filesystem::path(const std::filesystem::path& dir)> drawn;
};

// The kit: the folder this tool runs from, where the players and what they
// carry are (and the example `new` starts from), or INFOFILE_KIT's (tests,
// a kit unpacked elsewhere).
std::filesystem::path kit_folder();

// infofile-brochure export DIR --out OUT [--targets T[,T...]] [--drawn PICTURES];
// without --targets, every target this build has.
// argv[first] is the first argument after "export". Returns the exit code.
int export_command(int argc, char** argv, int first, const ExportTools& tools);

}  // namespace brochure
