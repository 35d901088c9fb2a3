// Finding the window's faces through fontconfig, as every Linux desktop
// program does: a face the user installs anywhere fontconfig looks, or a
// private FONTCONFIG_FILE, is found without a fixed path.
#if !defined(_WIN32)

#include <fontconfig/fontconfig.h>
#include <sys/mman.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <mutex>
#include <set>
#include <vector>

#include "ui/exception.h"
#include "ui/file_check.h"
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

// Debian's fonts.conf is a few KB, and what it includes comes from its own
// folders; a hand-written one is no bigger.
constexpr std::uintmax_t kMostConfigurationBytes = 1u << 20;

// The file FONTCONFIG_FILE names, found where fontconfig would look for
// it: as given when it is a path, otherwise in FONTCONFIG_PATH's folders
// and then fontconfig's own; empty when it names nothing there.
std::string named_configuration() {
    const char* name = std::getenv("FONTCONFIG_FILE");
    if (!name || !*name) return {};
    const std::string given = name;
    if (given.front() == '/') return given;
    if (given.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        return home ? std::string(home) + given.substr(1) : std::string();
    }
    std::string folders = std::getenv("FONTCONFIG_PATH") ? std::getenv("FONTCONFIG_PATH") : "";
    folders += std::string(folders.empty() ? "" : ":") + "/etc/fonts";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && file_exists(folder + "/" + given)) return folder + "/" + given;
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// fontconfig tells no one when its own allocations fail: a cache it could
// not map, a folder it could not open and a face it could not read are
// simply left out, and what the window needs then looks missing (or the
// configuration unreadable). So when something is missing, whether memory
// ran out is asked directly: room for a few faces' files, which fontconfig
// had to map or read to find them. Only address space is asked for, never
// memory, so a machine with room to spare gives it at once.
bool short_of_memory() {
    constexpr std::size_t kRoom = std::size_t{16} << 20;
    void* room = ::mmap(nullptr, kRoom, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return errno == ENOMEM;
    ::munmap(room, kRoom);
    return false;
}

std::string without_memory(const std::string& what) {
    return what + ": there is not enough memory (fontconfig could not read its fonts)";
}

FcConfig* configuration(const std::lock_guard<std::mutex>&) {
    if (!config) {
        // fontconfig reads the file it is told to read to its end, however
        // long that takes: a pipe or a device would hold the window back for
        // ever.
        const std::string named = named_configuration();
        if (!named.empty()) {
            const std::string unfit = unfit_file(named, kMostConfigurationBytes);
            if (!unfit.empty())
                throw Exception("cannot read the font configuration FONTCONFIG_FILE=" + named + ": " + unfit);
        }
        FcConfig* c = FcInitLoadConfig();
        if (!c) {
            if (short_of_memory()) throw Exception(without_memory("cannot read the font configuration"));
            throw Exception("cannot read the font configuration (fontconfig)");
        }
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

// Every face of `family` fontconfig knows (or, when `own` is given, every
// one in `own`), in its order of preference (regular before bold and
// condensed), that can show `pixel_size`.
std::vector<FontFile> candidates(FcConfig* config, FcFontSet* own, const char* family, int pixel_size, bool bitmap) {
    std::vector<FontFile> out;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return out;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = own ? FcFontSetSort(config, &own, 1, pattern, FcFalse, nullptr, &result)
                           : FcFontSort(config, pattern, FcFalse, nullptr, &result);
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

// fontconfig keeps a cache file for each folder it has read, and trusts it
// for as long as the folder is unchanged. A read that failed for lack of
// file descriptors or memory still writes one, saying the folder holds no
// faces, and every later process then believes it (as root, for every
// program on the machine). So when a face the window needs is missing, the
// folders are read again from the files themselves before giving up, and
// caches that hold less than their folder does are removed. (A starved read
// may also write a folder's cache that lists some of its folders and not
// others: every face below the missing ones is then lost to fontconfig.)
struct FolderRead {
    std::string folder;
    int faces = 0;    // found in the folder itself
    int folders = 0;  // directly below it
};
struct FontFolders {
    std::vector<FolderRead> folders;  // every folder read, below the roots too
    FcFontSet* faces = nullptr;       // what the files themselves hold
    FontFolders() = default;
    FontFolders(const FontFolders&) = delete;
    FontFolders& operator=(const FontFolders&) = delete;
    ~FontFolders() {
        if (faces) FcFontSetDestroy(faces);
    }
};

// Reads every folder of the configuration, and `extra`, with the folders
// below them, without reading or writing any cache. (The folders below
// fontconfig's own come from its caches, which may have lost them: each is
// read again here.)
void read_without_cache(FcConfig* config, const char* extra, FontFolders& out) {
    out.faces = FcFontSetCreate();
    if (!out.faces) return;
    std::vector<std::string> to_read;
    if (FcStrList* roots = FcConfigGetFontDirs(config)) {
        while (FcChar8* root = FcStrListNext(roots)) to_read.emplace_back(reinterpret_cast<const char*>(root));
        FcStrListDone(roots);
    }
    if (extra) to_read.emplace_back(extra);
    std::set<std::string> seen;
    while (!to_read.empty()) {
        const std::string folder = to_read.back();
        to_read.pop_back();
        if (!seen.insert(folder).second) continue;
        FcStrSet* below = FcStrSetCreate();
        if (!below) continue;
        FolderRead read{folder};
        const int faces_before = out.faces->nfont;
        FcDirScan(out.faces, below, nullptr, nullptr, reinterpret_cast<const FcChar8*>(folder.c_str()), FcTrue);
        read.faces = out.faces->nfont - faces_before;
        if (FcStrList* list = FcStrListCreate(below)) {
            while (FcChar8* sub = FcStrListNext(list)) {
                to_read.emplace_back(reinterpret_cast<const char*>(sub));
                ++read.folders;
            }
            FcStrListDone(list);
        }
        out.folders.push_back(read);
        FcStrSetDestroy(below);
    }
}

// Removes each cache that holds fewer faces or folders than its folder
// does: a read that failed wrote it, and fontconfig would trust it. A cache
// that cannot be removed (another user's) stays; this process has read past
// it anyway.
void remove_stale_caches(FcConfig* config, const std::vector<FolderRead>& folders) {
    for (const FolderRead& read : folders) {
        const auto* dir = reinterpret_cast<const FcChar8*>(read.folder.c_str());
        FcCache* cache = FcDirCacheLoad(dir, config, nullptr);
        if (!cache) continue;
        const bool stale = FcCacheNumFont(cache) < read.faces || FcCacheNumSubdir(cache) < read.folders;
        FcDirCacheUnload(cache);
        if (stale) FcDirCacheUnlink(dir, config);
    }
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
    auto first_usable = [&](FontFile& found, FcFontSet* own = nullptr) {
        for (const char* family : known->families)
            for (const FontFile& f : candidates(config, own, family, pixel_size, known->bitmap))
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
    // Read from the files themselves, past any cache; what lied goes.
    FontFolders read;
    read_without_cache(config, known->package_folder, read);
    const bool found_anew = read.faces && first_usable(found, read.faces);
    remove_stale_caches(config, read.folders);
    if (found_anew) return found;

    if (short_of_memory()) throw Exception(without_memory("font '" + name + "' could not be looked for"));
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
