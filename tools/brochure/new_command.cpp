#include "tools/brochure/new_command.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "brochure/brochure.h"
#include "tools/brochure/pack_command.h"
#include "ui/exception.h"

namespace brochure {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "infofile-brochure: " << problem << "\n"
              << "usage: infofile-brochure new DIR [--id ID] [--name NAME]\n";
    std::exit(2);
}

// Refused before anything is written: one line, exit 2.
int refuse(const std::string& why) {
    std::cerr << "infofile-brochure: " << why << "; nothing was written\n";
    return 2;
}

// Where a string value that the reader placed at `at` starts and ends (its
// quotes included) in `text`, counting as the reader does: lines by '\n',
// columns by characters.
std::pair<std::size_t, std::size_t> span_of(std::string_view text, Position at) {
    int line = 1, column = 1;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) == 0x80) continue;
        if (line == at.line && column == at.column) break;
        if (b == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    if (i >= text.size() || text[i] != '"') throw ui::Exception("the example's manifest was misread");
    std::size_t end = i + 1;
    while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
    if (end >= text.size()) throw ui::Exception("the example's manifest was misread");
    return {i, end + 1};
}

std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The example, folders and plain files only, into `to` (which exists).
void copy_example(const fs::path& from, const fs::path& to) {
    for (fs::recursive_directory_iterator it(from), end; it != end; ++it) {
        const fs::path rel = it->path().lexically_relative(from);
        const fs::file_status status = it->symlink_status();
        if (fs::is_directory(status)) fs::create_directory(to / rel);
        else if (fs::is_regular_file(status)) fs::copy_file(it->path(), to / rel);
        else throw ui::Exception("the kit's example holds " + rel.string() + ", which is neither a file nor a folder");
    }
}

}  // namespace

std::string with_names(std::string_view manifest, const std::string& id, const std::string& name) {
    // The names two brochures' packages and menu entries must not share
    // (they install side by side only if these differ), made of the id:
    // left as the example's, every brochure started from it would be one
    // package on a visitor's machine.
    std::string lower = id;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string package = "infofile-" + lower;
    const std::string desktop_id = "example." + lower + ".InfoFile";
    JsonValue root;
    try {
        root = parse_json(manifest);
    } catch (const JsonError& e) {
        throw ui::Exception("the example's manifest cannot be read: " + e.message);
    }
    std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::string>> edits;
    for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"id", &id},
                                     {"name", &name},
                                     {"package", &package},
                                     {"desktop_id", &desktop_id}}) {
        if (value->empty()) continue;
        const JsonValue* v = root.find(key);
        if (!v || !v->is_string()) throw ui::Exception(std::string("the example's manifest has no \"") + key + "\"");
        edits.push_back({span_of(manifest, v->at), quoted(*value)});
    }
    std::string text(manifest);
    // From the end, so that each span is still where it was found.
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first.first > b.first.first; });
    for (const auto& [span, value] : edits) text.replace(span.first, span.second - span.first, value);
    return text;
}

int new_command(int argc, char** argv, int first, const fs::path& kit) {
    std::string dir_arg, id, name;
    bool given_id = false, named = false;
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--id") {
            id = value();
            given_id = true;
        } else if (a == "--name") {
            name = value();
            named = true;
        } else if (!a.empty() && a[0] == '-') usage("unknown option " + a);
        else if (dir_arg.empty()) dir_arg = a;
        else usage("one brochure folder at a time");
    }
    if (dir_arg.empty()) usage("which folder should the brochure go in?");

    // Whole and without a trailing '/', so that its name is its last part.
    fs::path dir = fs::absolute(dir_arg).lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();
    std::error_code ec;
    if (dir == fs::current_path(ec))
        return refuse("new makes its folder beside the one it is run in, not in it: run it from " +
                      dir.parent_path().string());
    const fs::file_status status = fs::symlink_status(dir, ec);
    if (fs::exists(status) && (!fs::is_directory(status) || !fs::is_empty(dir, ec) || ec))
        return refuse(dir_arg + " exists and is not an empty folder");
    if (!fs::is_directory(dir.parent_path(), ec)) return refuse("there is no folder " + dir.parent_path().string() + " to make " + dir_arg + " in");
    const std::string folder_name = dir.filename().string();
    if (!given_id) {
        id = id_from_name(folder_name);
        if (id.empty())
            return refuse("cannot make an id of '" + shown_name(folder_name) +
                          "' (letters, digits and '-'): give one with --id ID");
    } else if (!valid_id(id)) {
        return refuse("--id '" + shown_name(id) + "': an id may hold only letters, digits and '-'");
    }
    if (named && name.empty()) return refuse("--name is empty");

    const fs::path example = kit / "example";
    std::string manifest, error;
    if (!read_limited(example / "brochure.json", kMaxManifestBytes, manifest, error))
        throw ui::Exception("the kit has no example brochure to start from (" + (example / "brochure.json").string() +
                            ": " + error + ")");
    const std::string text = with_names(manifest, id, name);
    // The check's own reading of what would be written: a name it would
    // refuse is refused here, before there is a folder to fix.
    std::vector<Problem> problems;
    read_manifest(text, "brochure.json", problems);
    if (!problems.empty()) {
        std::string why;
        for (const Problem& p : problems) why += (why.empty() ? "" : "; ") + p.message;
        return refuse("the manifest would not pass the check: " + why);
    }

    // Written whole beside it, then renamed: an interrupted `new` leaves no
    // folder that looks like a brochure, and an empty folder it was given
    // is replaced only by a whole one.
    std::string pattern = (dir.parent_path() / ".infofile-new.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw ui::Exception("cannot make a folder beside " + dir.string());
    const fs::path part = pattern;
    try {
        copy_example(example, part);
        write_whole(part / "brochure.json", text);
        // The folder as mkdir would have made it (mkdtemp makes it the
        // owner's alone), or as the empty one given was.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        fs::permissions(part, fs::exists(status) ? status.permissions() : static_cast<fs::perms>(0777 & ~mask));
        fs::rename(part, dir);
    } catch (...) {
        fs::remove_all(part, ec);
        throw;
    }
    std::cout << "started " << dir_arg << " (id \"" << id << "\"), from the kit's example: make brochure.json and "
              << "the pages yours, then: infofile-brochure check " << dir_arg << std::endl;
    return 0;
}

}  // namespace brochure
