// The window's faces in the web module: the export asked the program's own
// lookup (fontconfig) which file each face of the window is on this
// machine, and packed those files with a table of them ("faces": one line
// per face, name TAB pixel size TAB file TAB index). The page draws with the
// very files the brochure tool's preview drew with.
#include <sstream>

#include "ui/exception.h"
#include "ui/font_files.h"
#include "ui/web/web_main.h"

namespace ui {

FontFile find_font_file(const std::string& name, int pixel_size, const std::function<bool(const FontFile&)>& usable) {
    std::istringstream table{std::string(web::pack_entry("faces"))};
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string face, size, file, index;
        if (!std::getline(fields, face, '\t') || !std::getline(fields, size, '\t') || !std::getline(fields, file, '\t') ||
            !std::getline(fields, index))
            continue;
        if (face != name || size != std::to_string(pixel_size)) continue;
        FontFile candidate{file, std::atoi(index.c_str())};
        if (usable(candidate)) return candidate;
    }
    throw Exception("font '" + name + "' at " + std::to_string(pixel_size) + " px is not in the pack");
}

void prepare_font_files() {}
void release_font_files() {}

}  // namespace ui
