// Finding the window's faces through fontconfig, as every Linux desktop
// program does: a face the user installs anywhere fontconfig looks, or a
// private FONTCONFIG_FILE, is found without a fixed path.
#if !defined(_WIN32)

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "ui/exception.h"
#include "ui/font_files.h"

namespace ui {
namespace {

struct KnownFace {
    const char* name;                   // as the resource names it
    std::vector<const char*> families;  // what to ask fontconfig for, best first
    bool bitmap;                        // fixed sizes: only the asked size will do
    const char* package;                // the Debian package that installs it
    const char* package_folder;         // where that package puts it without telling fontconfig
};

const KnownFace kKnownFaces[] = {
    {"MS Sans Serif", {"MS Sans Serif"}, true, "fonts-wine", "/usr/share/wine/fonts"},
    // Verdana where it is installed, else the free face closest to it in look and width.
    {"Verdana", {"Verdana", "DejaVu Sans"}, false, "fonts-dejavu-core", nullptr},
};

// Debian's default configuration rejects every bitmap face, and the window
// font is one. An accepting rule wins over a rejecting one.
constexpr char kAcceptWindowFont[] = R"(<?xml version="1.0"?>
<fontconfig><selectfont><acceptfont><pattern>
  <patelt name="family"><string>MS Sans Serif</string></patelt>
</pattern></acceptfont></selectfont></fontconfig>)";

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// The user's own configuration, read when first needed and held until
// released; whoever uses it holds the lock.
std::mutex config_lock;
std::unique_ptr<FcConfig, ConfigDeleter> config;

FcConfig* configuration(const std::lock_guard<std::mutex>&) {
    if (!config) {
        FcConfig* c = FcInitLoadConfig();
        if (!c) throw Exception("cannot read the font configuration (fontconfig)");
        FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kAcceptWindowFont), FcFalse);
        FcConfigBuildFonts(c);
        config.reset(c);
    }
    return config.get();
}

bool has_family(FcPattern* font, const char* family) {
    FcChar8* value = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &value) == FcResultMatch; ++n)
        if (FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(family)) == 0) return true;
    return false;
}

bool has_pixel_size(FcPattern* font, int pixel_size) {
    double size = 0;
    for (int n = 0; FcPatternGetDouble(font, FC_PIXEL_SIZE, n, &size) == FcResultMatch; ++n)
        if (std::lround(size) == pixel_size) return true;
    return false;
}

// Every face of `family` fontconfig knows, in its order of preference
// (regular before bold and condensed), that can show `pixel_size`.
std::vector<FontFile> candidates(FcConfig* config, const char* family, int pixel_size, bool bitmap) {
    std::vector<FontFile> out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return out;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!fonts) return out;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!has_family(font, family)) continue;  // fontconfig's nearest other face will not do
        FcBool outline = FcFalse;
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
        if (bitmap ? (outline || !has_pixel_size(font, pixel_size)) : !outline) continue;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        out.push_back(FontFile{reinterpret_cast<const char*>(file), index});
    }
    FcFontSetDestroy(fonts);
    return out;
}

}  // namespace

void prepare_font_files() {
    const std::lock_guard<std::mutex> lock(config_lock);
    try {
        configuration(lock);
    } catch (const Exception&) {
        // find_font_file tries again and says why.
    }
}

void release_font_files() {
    const std::lock_guard<std::mutex> lock(config_lock);
    config.reset();
}

FontFile find_font_file(const std::string& name, int pixel_size, const std::function<bool(const FontFile&)>& usable) {
    const KnownFace* known = nullptr;
    for (const KnownFace& k : kKnownFaces)
        if (name == k.name) known = &k;
    if (!known) throw Exception("font '" + name + "' is not available");

    const std::lock_guard<std::mutex> lock(config_lock);
    FcConfig* config = configuration(lock);
    std::set<std::pair<std::string, int>> tried;
    auto first_usable = [&](FontFile& found) {
        for (const char* family : known->families)
            for (const FontFile& f : candidates(config, family, pixel_size, known->bitmap))
                if (tried.emplace(f.path, f.index).second && usable(f)) {
                    found = f;
                    return true;
                }
        return false;
    };
    FontFile found;
    if (first_usable(found)) return found;
    // The package's own folder, only when the user's configuration has no such face.
    if (known->package_folder &&
        FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(known->package_folder)) &&
        first_usable(found))
        return found;

    std::string looked_for;
    for (const char* family : known->families)
        looked_for += (looked_for.empty() ? "\"" : " or \"") + std::string(family) + "\"";
    if (known->bitmap) looked_for += " at " + std::to_string(pixel_size) + " px";
    std::string where = "through fontconfig";
    if (known->package_folder) where += std::string(" and in ") + known->package_folder;
    throw Exception("font '" + name + "' is not available: looked for " + looked_for + " " + where +
                    " (Debian package " + known->package + ")");
}

}  // namespace ui

#endif  // !_WIN32
