// infofile-brochure export: the brochure as something a visitor opens
// without building anything. Each target is one row of a table (export.cpp);
// a target another build has and this one lacks is named as such.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace brochure {

// What the tool hands the export: the window's layout, the tool's own
// embedded files (the quit glyph, the web page's script) and the drawing of
// the pictures a manifest leaves out (returns their folder, or empty).
struct ExportTools {
    std::string_view skeleton;
    std::function<std::string_view(std::string_view name)> embedded;
    std::function<std::filesystem::path(const std::filesystem::path& dir)> drawn;
};

// infofile-brochure export DIR --out OUT --targets T[,T...] [--drawn PICTURES]
// argv[first] is the first argument after "export". Returns the exit code.
int export_command(int argc, char** argv, int first, const ExportTools& tools);

}  // namespace brochure
