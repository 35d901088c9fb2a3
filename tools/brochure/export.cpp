#include "tools/brochure/export.h"


#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "brochure/brochure.h"
#include "tools/brochure/export_deb.h"
#include "tools/brochure/export_linux.h"
#include "tools/brochure/export_web.h"
#include "tools/brochure/export_windows.h"
#include "tools/brochure/pack_command.h"
#include "ui/exception.h"

namespace brochure {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- targets

struct Target {
    const char* name;
    const char* folder_suffix;  // OUT/<id><suffix>
    void (*write)(const WebExportInput&, const fs::path& folder);
};

const Target kTargets[] = {
    {"web", "-web", write_web},
};

// What a target's folder may be replaced from: only one this export made,
// as the mark it leaves beside it says. Beside, not inside: the folder is
// what the visitor gets (packed into an archive or an installer as it is).
fs::path mark_of(const fs::path& folder) {
    std::string name = folder.filename().string();
    name.insert(name.begin(), '.');  // not "." + name: GCC 12 warns of an overlap that cannot be
    return folder.parent_path() / (name + ".infofile-export");
}

void replace_folder(const fs::path& folder, const std::function<void(const fs::path&)>& write) {
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (!ec && fs::exists(status)) {
        if (!fs::is_directory(status) || !fs::exists(mark_of(folder)))
            throw ui::Exception(folder.string() + " exists and is not an earlier export's folder: nothing there was changed");
    }
    const fs::path part = folder.string() + ".part";
    fs::remove_all(part);
    try {
        write(part);
    } catch (...) {
        fs::remove_all(part, ec);
        throw;
    }
    fs::remove_all(folder);
    fs::rename(part, folder);
    write_whole(mark_of(folder), "written by infofile-brochure export\n");
}

const ExportTarget* native_target(std::string_view name) {
    for (const ExportTarget& t : export_targets())
        if (name == t.name) return &t;
    return nullptr;
}

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "infofile-brochure: " << problem << "\n"
              << "usage: infofile-brochure export DIR --out FOLDER --targets TARGET[,TARGET...] [--drawn PICTURES]\n"
              << "       targets in this build:";
    for (const Target& t : kTargets) std::cerr << " " << t.name;
    for (const ExportTarget& t : export_targets()) std::cerr << " " << t.name;
    std::cerr << "\n";
    std::exit(2);
}

}  // namespace

fs::path kit_folder() {
    std::error_code ec;
    if (const char* kit = std::getenv("INFOFILE_KIT"); kit && *kit) return fs::absolute(kit, ec);
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) throw ui::Exception("cannot tell which folder the brochure tool is in");
    return self.parent_path();
}

int export_command(int argc, char** argv, int first, const ExportTools& tools) {
    fs::path dir, out, drawn;
    std::vector<std::string> names;
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--out") out = value();
        else if (a == "--drawn") drawn = value();
        else if (a == "--targets") {
            std::stringstream list(value());
            for (std::string t; std::getline(list, t, ',');)
                if (!t.empty()) names.push_back(t);
        } else if (!a.empty() && a[0] == '-') usage("unknown option " + a);
        else if (dir.empty()) dir = a;
        else usage("one brochure folder at a time");
    }
    if (dir.empty()) usage("which brochure folder?");
    if (out.empty()) usage("export needs --out FOLDER");
    // The programs export starts work elsewhere than here (makensis from its
    // script's folder): they are given whole paths.
    out = fs::absolute(out);
    // Without --targets, every target this build has.
    if (names.empty()) {
        for (const Target& t : kTargets) names.push_back(t.name);
        for (const ExportTarget& t : export_targets()) names.push_back(t.name);
    }
    std::vector<const Target*> chosen;
    std::vector<const ExportTarget*> native;
    for (const std::string& n : names) {
        const Target* found = nullptr;
        for (const Target& t : kTargets)
            if (n == t.name) found = &t;
        const ExportTarget* player = native_target(n);
        if (!found && !player) {
            std::string have;
            for (const Target& t : kTargets) have += std::string(have.empty() ? "" : ", ") + t.name;
            for (const ExportTarget& t : export_targets()) have += std::string(have.empty() ? "" : ", ") + t.name;
            std::cerr << "infofile-brochure: export target '" << n << "' is not in this build (it has: " << have << ")\n";
            return 2;
        }
        if (found && std::find(chosen.begin(), chosen.end(), found) == chosen.end()) chosen.push_back(found);
        if (player && std::find(native.begin(), native.end(), player) == native.end()) native.push_back(player);
    }

    WebExportInput e;
    e.dir = dir;
    e.out = out;
    e.tools = &tools;
    if (drawn.empty()) drawn = tools.drawn(dir);
    e.built = build(dir, tools.skeleton, drawn);
    for (const Problem& p : e.built.problems) std::cerr << format(p) << "\n";
    if (!e.built.problems.empty()) return 1;
    // The check allows only plain names as ids; a folder name is made of it.
    if (!plain_name(e.built.manifest.id, false)) throw ui::Exception("the brochure's id is not a plain name");
    fs::create_directories(out);
    if (!native.empty()) {
        ExportInput in;
        in.dir = dir;
        in.drawn = drawn;
        std::optional<std::string> pack = make_pack(dir, tools.skeleton, drawn, &in.manifest);
        if (!pack) return 1;
        in.pack = std::move(*pack);
        in.kit = kit_folder();
        // The targets share nothing but what they read: each runs in a
        // thread of its own, so that the archiver, dpkg-deb and the two
        // installer compilers they start keep both cores busy (every native
        // target in a few seconds rather than one after another).
        std::mutex told;
        std::vector<std::future<void>> running;
        for (const ExportTarget* target : native)
            running.push_back(std::async(std::launch::async, [&, target] {
                const std::string name = in.manifest.id + "-" + target->name;
                replace_folder(out / name, [&](const fs::path& part) {
                    fs::create_directory(part);
                    target->write(in, part);
                });
                if (target->finish) target->finish(in, out, name);
                std::lock_guard lock(told);
                std::cout << "wrote " << (out / name).string() << std::endl;
            }));
        // Each target ends, whole or removed, before the first failure is told.
        std::exception_ptr failed;
        for (auto& r : running) {
            try {
                r.get();
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        if (failed) std::rethrow_exception(failed);
    }
    for (const Target* t : chosen) {
        const fs::path folder = out / (e.built.manifest.id + t->folder_suffix);
        replace_folder(folder, [&](const fs::path& part) { t->write(e, part); });
        std::cout << "wrote " << folder.string() << std::endl;
    }
    return 0;
}

const std::vector<ExportTarget>& export_targets() {
    static const std::vector<ExportTarget> targets = {
        {"linux-x64", write_linux_x64, finish_linux_x64},
        {"linux-deb", write_linux_deb, nullptr},
        {"windows-x64", write_windows_x64, finish_windows_x64},
        {"windows-x86", write_windows_x86, finish_windows_x86},
    };
    return targets;
}

}  // namespace brochure
