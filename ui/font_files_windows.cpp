// Finding the window's faces on Windows: in the system's fonts folder, as
// Windows itself would, and where a face is missing there (Wine has no
// Verdana, a trimmed system may lack the old bitmap fonts) in the copy that
// ships in the program's own folder.
#if defined(_WIN32)

#include <windows.h>
#include <shlobj.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

#include "ui/exception.h"
#include "ui/font_files.h"

namespace ui {
namespace {

struct KnownFace {
    const char* name;          // as the resource names it
    const char* system_file;   // its file in the Windows fonts folder
    const char* shipped_file;  // what ships beside the program instead
};

const KnownFace kKnownFaces[] = {
    {"MS Sans Serif", "sserife.fon", "sserife.fon"},
    // DejaVu Sans is the free face closest to Verdana in look and width.
    {"Verdana", "verdana.ttf", "DejaVuSans.ttf"},
};

std::string with_separator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder;
}

// Asks Windows where its fonts are; never a fixed drive or folder.
std::string fonts_folder() {
    char path[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_FONTS, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return with_separator(path);
    }
    const UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return with_separator(path) + "Fonts\\";
}

std::string program_folder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    const std::string program(path, length);
    const std::size_t cut = program.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : program.substr(0, cut + 1);
}

bool exists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The faces of `path` to try, best first: for a bitmap font file (one face
// per size) those drawn at `pixel_size` come first.
std::vector<FontFile> faces_in(const std::string& path, int pixel_size) {
    std::vector<FontFile> sized, others;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return {FontFile{path, 0}};
    FT_Face face = nullptr;
    long count = 1;
    if (FT_New_Face(library, path.c_str(), -1, &face) == 0) {
        count = face->num_faces;
        FT_Done_Face(face);
    }
    for (long i = 0; i < count; ++i) {
        bool at_size = false;
        if (FT_New_Face(library, path.c_str(), i, &face) == 0) {
            at_size = FT_IS_SCALABLE(face);
            for (int s = 0; s < face->num_fixed_sizes; ++s)
                if ((face->available_sizes[s].y_ppem + 32) >> 6 == pixel_size) at_size = true;
            FT_Done_Face(face);
        }
        (at_size ? sized : others).push_back(FontFile{path, static_cast<int>(i)});
    }
    FT_Done_FreeType(library);
    sized.insert(sized.end(), others.begin(), others.end());
    return sized;
}

bool first_usable(const std::string& path, int pixel_size, const std::function<bool(const FontFile&)>& usable,
                  FontFile& found) {
    if (!exists(path)) return false;
    for (const FontFile& f : faces_in(path, pixel_size)) {
        if (usable(f)) {
            found = f;
            return true;
        }
    }
    return false;
}

}  // namespace

// Windows keeps no configuration to read.
void prepare_font_files() {}

void release_font_files() {}

FontFile find_font_file(const std::string& name, int pixel_size, const std::function<bool(const FontFile&)>& usable) {
    const KnownFace* known = nullptr;
    for (const KnownFace& k : kKnownFaces)
        if (name == k.name) known = &k;
    if (!known) throw Exception("font '" + name + "' is not available");

    FontFile found;
    const std::string system = fonts_folder();
    const std::string system_path = system + known->system_file;
    if (!system.empty() && first_usable(system_path, pixel_size, usable, found)) return found;

    const std::string shipped_path = program_folder() + known->shipped_file;
    if (first_usable(shipped_path, pixel_size, usable, found)) {
        std::fprintf(stderr, "InfoFile: font \"%s\" is not in %s: using %s\n", name.c_str(),
                     system.empty() ? "the Windows fonts folder" : system.c_str(), shipped_path.c_str());
        return found;
    }
    throw Exception("font '" + name + "' is not available: looked for " + system_path + " and " + shipped_path);
}

}  // namespace ui

#endif  // _WIN32
