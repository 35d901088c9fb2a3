#include "tools/brochure/export_windows.h"

#include <cctype>

#include "tools/brochure/export_files.h"
#include "tools/brochure/pack_command.h"
#include "tools/brochure/pe_resources.h"
#include "ui/exception.h"


namespace brochure {

namespace fs = std::filesystem;

namespace {

struct Windows {
    const char* target;  // the kit's folder of this player
    const char* what;    // for messages
    const char* arch;    // installer.nsi's ARCH
};
constexpr Windows kX64{"windows-x64", "Windows 64-bit", "win64"};
constexpr Windows kX86{"windows-x86", "Windows 32-bit", "win32"};

constexpr const char* kPlayer = "infofile-player.exe";
constexpr const char* kInstallerScript = "installer.nsi";

// The kit's folder for this player, with the player in it.
fs::path players(const ExportInput& in, const Windows& w) {
    const fs::path folder = in.kit / w.target;
    std::error_code ec;
    if (!fs::is_regular_file(folder / kPlayer, ec))
        throw ui::Exception("the kit has no " + std::string(w.what) + " player (looked for " +
                            (folder / kPlayer).string() +
                            "; in a source tree, scripts/build-windows.sh makes it)");
    return folder;
}

std::vector<std::string> icon_pictures(const ExportInput& in) {
    return {picture_of(in, "icon"), picture_of(in, "icon_large")};
}

// A name Windows takes for a file, a folder, a shortcut and a registry key,
// and that the installer script takes as it is: letters (any alphabet's),
// digits, spaces and a few marks; anything else, '$', quotes and slashes
// among them, becomes '-'.
std::string windows_name(std::string_view text) {
    std::string out;
    for (char c : text)
        out += std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80 ||
                       std::string_view(" -._()&+,!'").find(c) != std::string_view::npos
                   ? c
                   : '-';
    if (out.size() > 64) out.resize(64);  // far inside the path lengths Windows takes
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    // The names of devices are no file's name, whatever follows the dot.
    std::string upper;
    for (char c : out) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool device = upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" ||
                        (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
                         upper[3] >= '1' && upper[3] <= '9');
    return out.empty() || device ? "InfoFile" : out;
}

// What the brochure installs as and its program is named: the party's name
// (InfoFile for the default brochure's package, as its installer has
// always been). The taskbar shows the program's name.
std::string app_name(const ExportInput& in) {
    return in.manifest.package == "infofile" ? "InfoFile" : windows_name(in.manifest.name);
}

std::string program_name(const ExportInput& in) { return app_name(in) + ".exe"; }

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void write_windows(const ExportInput& in, const fs::path& folder, const Windows& w) {
    const fs::path kit = players(in, w);
    // Everything the player needs beside it, as the kit has it.
    for (const auto& entry : fs::directory_iterator(kit)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == kPlayer || name == kInstallerScript ||
            name == "THIRD-PARTY-NOTICES.txt")
            continue;
        fs::copy_file(entry.path(), folder / name);
    }

    // The notices name the program and the music as this folder has them,
    // and the brochure's own terms last.
    std::string notices = read_whole(kit / "THIRD-PARTY-NOTICES.txt", 16 * 1024 * 1024);
    replace_all(notices, "InfoFile.exe", program_name(in));
    replace_all(notices, in.manifest.music.empty() ? ", @MUSIC@" : "@MUSIC@", in.manifest.music);
    const char* const rule = "================================================================================\r\n";
    notices += "\r\n" + std::string(rule) + "The brochure: " + in.manifest.name + " " + in.manifest.version + "\r\n";
    notices += "In this folder: " + program_name(in) + " (its texts and pictures)" +
               (in.manifest.music.empty() ? "" : ", " + in.manifest.music) + "\r\n";
    notices += "Licence: " + (in.manifest.licence.empty() ? std::string("as its makers give it") : in.manifest.licence) +
               "\r\n--------------------------------------------------------------------------------\r\n";
    if (!in.manifest.copyright.empty()) notices += "Copyright " + in.manifest.copyright + "\r\n";
    write_whole(folder / "THIRD-PARTY-NOTICES.txt", notices);

    // The player with the party's icon and names, then its pack: the
    // program finds its brochure at its own end.
    pe::VersionInfo info;
    info.product_name = in.manifest.name;
    info.file_description = in.manifest.name;
    info.company_name = in.manifest.maintainer.substr(0, in.manifest.maintainer.find(" <"));
    if (!in.manifest.copyright.empty()) info.legal_copyright = "Copyright " + in.manifest.copyright;
    info.internal_name = app_name(in);
    info.original_filename = program_name(in);
    info.version = in.manifest.version;
    std::string program = pe::with_resources(read_whole(kit / kPlayer, 256ull * 1024 * 1024), icon_pictures(in), info);
    program += in.pack;
    pe::set_checksum(program);
    write_whole(folder / program_name(in), program);
    fs::permissions(folder / program_name(in), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);

    if (!in.manifest.music.empty()) {
        std::string bytes, error;
        if (!read_inside(in.dir, in.manifest.music, kMaxMusicBytes, bytes, error))
            throw ui::Exception("music '" + in.manifest.music + "': " + error);
        write_whole(folder / in.manifest.music, bytes);
    }
}

// A path the installer script is given: it reads '$', quotes and '`' as its
// own, so a path with them is refused rather than passed on.
std::string nsis_path(const fs::path& path) {
    const std::string text = path.string();
    if (text.find_first_of("$\"`") != std::string::npos)
        throw ui::Exception("the installer compiler cannot take a path with $, \" or ` in it: " + text);
    return text;
}

void make_installer(const ExportInput& in, const fs::path& out, const std::string& folder_name, const Windows& w,
                    const fs::path& work);

void finish_windows(const ExportInput& in, const fs::path& out, const std::string& folder_name, const Windows& w) {
    const fs::path work = out / ("." + folder_name + "-setup.part");
    fs::remove_all(work);
    fs::create_directory(work);
    try {
        make_installer(in, out, folder_name, w, work);
    } catch (...) {
        fs::remove_all(work);
        throw;
    }
    fs::remove_all(work);
}

// Made in `work`, renamed beside the folder once whole.
void make_installer(const ExportInput& in, const fs::path& out, const std::string& folder_name, const Windows& w,
                    const fs::path& work) {
    const fs::path script = players(in, w) / kInstallerScript;
    std::error_code ec;
    if (!fs::is_regular_file(script, ec)) throw ui::Exception("the kit has no " + script.string());
    const fs::path folder = out / folder_name;

    // The uninstaller removes exactly the files the folder ships.
    std::string deletes;
    for (const auto& entry : fs::directory_iterator(folder))
        deletes += "Delete \"$INSTDIR\\" + nsis_path(entry.path().filename()) + "\"\n";
    write_whole(work / "uninstall-files.nsh", deletes);
    write_whole(work / "icon.ico", pe::make_ico(icon_pictures(in)));

    // Installed under the brochure's name (InfoFile for the default
    // brochure's package), so two brochures' installs live side by side.
    const std::string app = app_name(in);
    const std::string publisher = windows_name(in.manifest.maintainer.empty()
                                                   ? in.manifest.name
                                                   : in.manifest.maintainer.substr(0, in.manifest.maintainer.find(" <")));
    const fs::path setup = work / (folder_name + "-setup.exe");
    // zlib, not the developers' build's lzma: 1 s of the machine's time per
    // installer instead of 7, inside export's few seconds for every target.
    // Every path absolute: makensis reads a relative one from the script's
    // folder (the kit's), not from where export was started.
    run_program({"makensis", "-V2", "-DCOMPRESSOR=zlib", "-DVERSION=" + in.manifest.version, "-DARCH=" + std::string(w.arch),
         "-DSOURCE=" + nsis_path(fs::absolute(folder)), "-DAPP=" + app, "-DPUBLISHER=" + publisher,
         "-DPROGRAM=" + program_name(in), "-DUNINSTALL_FILES=" + nsis_path(fs::absolute(work / "uninstall-files.nsh")),
         "-DOUTFILE=" + nsis_path(fs::absolute(setup)), "-DICON=" + nsis_path(fs::absolute(work / "icon.ico")),
         script.string()},
        "the installer compiler, Debian's package nsis");
    fs::rename(setup, out / (folder_name + "-setup.exe"));
}

}  // namespace

void write_windows_x64(const ExportInput& in, const fs::path& folder) { write_windows(in, folder, kX64); }
void write_windows_x86(const ExportInput& in, const fs::path& folder) { write_windows(in, folder, kX86); }
void finish_windows_x64(const ExportInput& in, const fs::path& out, const std::string& folder_name) {
    finish_windows(in, out, folder_name, kX64);
}
void finish_windows_x86(const ExportInput& in, const fs::path& out, const std::string& folder_name) {
    finish_windows(in, out, folder_name, kX86);
}

}  // namespace brochure
