#include "tools/brochure/export_deb.h"

#include <md5.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "tools/brochure/export_files.h"
#include "tools/brochure/pack_command.h"
#include "ui/exception.h"

// The files the tool carries inside itself (tools/brochure/CMakeLists.txt).
bool brochure_tool_lookup(std::string_view name, const unsigned char** data, std::size_t* size);

namespace brochure {

namespace fs = std::filesystem;

namespace {

// Where Debian's multiarch x86-64 libraries go: the layout the developer's
// package has (cmake/Install.cmake), which the manual page and the
// copyright file name.
const char* const kLibDir = "usr/lib/x86_64-linux-gnu";

std::string template_text(std::string_view name) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!brochure_tool_lookup(name, &data, &size)) throw ui::Exception(std::string(name) + " is not in the tool");
    return {reinterpret_cast<const char*>(data), size};
}

// As CMake's configure_file(@ONLY) writes the template, except that a name
// with no value is a fault of ours, not an empty word in the package.
std::string configure(const std::string& text, const std::map<std::string, std::string>& values) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = text.find('@', i);
        const std::size_t end = at == std::string::npos ? at : text.find('@', at + 1);
        if (end == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        const std::string name = text.substr(at + 1, end - at - 1);
        bool variable = !name.empty();
        for (char c : name) variable = variable && (std::isupper(static_cast<unsigned char>(c)) || c == '_');
        if (!variable) {  // an address's @, say: kept, and the search goes on from the second @
            out.append(text, i, end - i);
            i = end;
            continue;
        }
        const auto value = values.find(name);
        if (value == values.end()) throw ui::Exception("the packaging templates name @" + name + "@, which export does not fill");
        out.append(text, i, at - i);
        out += value->second;
        i = end + 1;
    }
    return out;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

std::string strip(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The same conversions as cmake/Install.cmake's for the same templates.
std::string xml_text(std::string text) {
    text = replace_all(text, "&", "&amp;");
    text = replace_all(text, "<", "&lt;");
    return replace_all(text, ">", "&gt;");
}
std::string troff_text(std::string text) {
    text = replace_all(text, "\\", "\\e");
    text = replace_all(text, "-", "\\-");
    if (!text.empty() && (text[0] == '.' || text[0] == '\'')) text = "\\&" + text;
    return text;
}
std::string homepage_of(std::string address) {
    if (address.find("://") == std::string::npos) address = "https://" + address;
    if (address.find('/', address.find("://") + 3) == std::string::npos) address += "/";
    return address;
}

// Debian's long description: words wrapped under 80 columns, each line
// indented by one space, an empty line a lone dot.
std::string control_description(const Manifest& m, const std::string& end) {
    std::string summary = m.summary;
    if (!summary.empty()) summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
    std::string text = summary, line;
    std::istringstream words(m.description);
    for (std::string word; words >> word;) {
        if (!line.empty() && line.size() + 1 + word.size() > 72) {
            text += "\n " + line;
            line = word;
        } else {
            line += (line.empty() ? "" : " ") + word;
        }
    }
    if (!line.empty()) text += "\n " + line;
    text += "\n .";
    std::istringstream lines(end);
    for (std::string l; std::getline(lines, l);) text += "\n " + l;
    return text;
}

void write_file(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) throw ui::Exception("cannot write " + file.string());
}

}  // namespace

void write_linux_deb(const ExportInput& in, const fs::path& folder) {
    const Manifest& m = in.manifest;
    const std::string& package = m.package;
    // The check takes a version of letters, digits and dots; Debian's must
    // also start with a digit, or dpkg refuses to install it.
    if (package.empty() || m.version.empty() || !std::isdigit(static_cast<unsigned char>(m.version[0])))
        throw ui::Exception("a Debian package needs the manifest's \"package\" and a \"version\" starting with a digit");
    const fs::path runtime = in.kit / "runtime-linux-x64";
    const std::string depends = strip(read_whole(runtime / "debian-depends", 64 * 1024));
    const fs::path root = folder / "package";
    const fs::path lib = root / kLibDir / package;
    const fs::path share = root / "usr/share";

    // The program (the player with the pack at its end), its sound library
    // and music in the package's own folder; the command a link to it
    // ($ORIGIN, and so libfmod.so and the music, follow the link).
    fs::create_directories(lib);
    write_file(lib / "InfoFile", read_whole(runtime / "stripped/infofile-player", 256ull * 1024 * 1024) + in.pack);
    fs::copy_file(runtime / "stripped/libfmod.so", lib / "libfmod.so");
    if (!m.music.empty()) {
        std::string bytes, error;
        if (!read_inside(in.dir, m.music, kMaxMusicBytes, bytes, error))
            throw ui::Exception("music '" + m.music + "': " + error);
        write_file(lib / m.music, bytes);
    }
    fs::create_directories(root / "usr/bin");
    fs::create_symlink(fs::path("../lib/x86_64-linux-gnu") / package / "InfoFile", root / "usr/bin" / package);

    const std::string homepage = homepage_of(m.web_address);
    std::map<std::string, std::string> v = {
        {"INFOFILE_COMMAND", package},
        {"INFOFILE_BROCHURE_ID", m.id},
        {"INFOFILE_BROCHURE_NAME", m.name},
        {"INFOFILE_BROCHURE_SUMMARY", m.summary},
        {"INFOFILE_BROCHURE_PACKAGE", package},
        {"INFOFILE_BROCHURE_VERSION", m.version},
        {"INFOFILE_BROCHURE_DESKTOP_ID", m.desktop_id},
        {"INFOFILE_BROCHURE_MAINTAINER", m.maintainer},
        {"INFOFILE_BROCHURE_COPYRIGHT", m.copyright},
        {"INFOFILE_BROCHURE_LICENCE", m.licence},
        {"INFOFILE_BROCHURE_NAME_XML", xml_text(m.name)},
        {"INFOFILE_BROCHURE_SUMMARY_XML", xml_text(m.summary)},
        {"INFOFILE_BROCHURE_DESCRIPTION_XML", xml_text(m.description)},
        {"INFOFILE_BROCHURE_HOMEPAGE_XML", xml_text(homepage)},
        {"INFOFILE_MAN_COMMAND", troff_text(package)},
        {"INFOFILE_MAN_TITLE", troff_text(package)},
        {"INFOFILE_MAN_SUMMARY", troff_text(m.summary)},
        {"INFOFILE_MAN_NAME", troff_text(m.name)},
        {"INFOFILE_MAN_DESCRIPTION", troff_text(m.description)},
        {"INFOFILE_MAN_WEB_ADDRESS", troff_text(homepage)},
        {"INFOFILE_MAN_COPYRIGHT", troff_text(m.copyright)},
        {"INFOFILE_MAN_LICENCE", troff_text(m.licence)},
        {"INFOFILE_MAN_MAINTAINER", troff_text(m.maintainer)},
        {"INFOFILE_MAN_PACKAGE", troff_text(package)},
        {"INFOFILE_COPYRIGHT_CONTENT_FILES", "usr/lib/*/" + package + "/" + m.music},
    };
    for (char& c : v["INFOFILE_MAN_TITLE"]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Appended rather than prefixed: GCC 12 at -O3 takes "\n" + string for an
    // overlapping copy (-Wrestrict).
    std::string licence_paragraph;
    if (m.licence != "Expat") {
        licence_paragraph = "\n";
        licence_paragraph += strip(configure(template_text("copyright-licence.in"), v));
    }
    v["INFOFILE_COPYRIGHT_CONTENT_LICENCE_PARAGRAPH"] = licence_paragraph;

    write_file(share / "applications" / (m.desktop_id + ".desktop"), configure(template_text("infofile.desktop.in"), v));
    write_file(share / "metainfo" / (m.desktop_id + ".metainfo.xml"), configure(template_text("metainfo.xml.in"), v));
    write_file(share / "icons/hicolor/32x32/apps" / (package + ".png"), picture_of(in, "icon"));
    write_file(share / "icons/hicolor/256x256/apps" / (package + ".png"), picture_of(in, "icon_large"));
    const fs::path doc = share / "doc" / package;
    write_file(doc / "copyright", configure(template_text("copyright.in"), v));
    // Debian wants these two compressed, and the same bytes on every export
    // (-n: no name or time inside).
    const fs::path man = share / "man/man1" / (package + ".1");
    write_file(man, configure(template_text("InfoFile.1.in"), v));
    write_file(doc / "changelog", configure(template_text("changelog.in"), v));
    run_program({"gzip", "-9nf", "--", man.string(), (doc / "changelog").string()});

    // Every file as a package's: directories and programs 0755, the rest
    // 0644 (lintian's wish for a shared library too), whatever the umask.
    std::uintmax_t bytes = 0;
    const auto readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    const auto runnable = readable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(root, runnable);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink()) continue;
        if (entry.is_directory()) {
            fs::permissions(entry.path(), runnable);
            continue;
        }
        bytes += entry.file_size();
        fs::permissions(entry.path(), entry.path() == lib / "InfoFile" ? runnable : readable);
    }

    // What `dpkg --verify` and debsums compare the installed files with:
    // every file's MD5 by its path from the root, links left out, as
    // Debian's own tools write it.
    std::vector<std::string> sums;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink() || !entry.is_regular_file()) continue;
        char hex[MD5_DIGEST_STRING_LENGTH];
        if (!MD5File(entry.path().c_str(), hex)) throw ui::Exception("cannot read " + entry.path().string());
        sums.push_back(std::string(hex) + "  " + entry.path().lexically_relative(root).generic_string() + "\n");
    }
    std::sort(sums.begin(), sums.end(), [](const std::string& a, const std::string& b) { return a.substr(34) < b.substr(34); });
    std::string md5sums;
    for (const std::string& line : sums) md5sums += line;

    std::string control = "Package: " + package + "\nVersion: " + m.version +
                          "\nArchitecture: amd64\nMaintainer: " + m.maintainer +
                          "\nInstalled-Size: " + std::to_string((bytes + 1023) / 1024) + "\nDepends: " + depends +
                          "\nSection: misc\nPriority: optional\nHomepage: " + homepage +
                          "\nDescription: " + control_description(m, strip(template_text("description.in"))) + "\n";
    write_file(root / "DEBIAN/control", control);
    write_file(root / "DEBIAN/md5sums", md5sums);
    fs::permissions(root / "DEBIAN", runnable);
    fs::permissions(root / "DEBIAN/control", readable);
    fs::permissions(root / "DEBIAN/md5sums", readable);

    // gzip: quick, and every dpkg reads it. Owned by root whoever exports.
    const fs::path deb = folder / (package + "_" + m.version + "_amd64.deb");
    run_program({"dpkg-deb", "--root-owner-group", "-Zgzip", "--build", root.string(), deb.string()});
    fs::remove_all(root);
}

}  // namespace brochure
