#include "tools/brochure/export.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>

#include "tools/brochure/export_linux.h"
#include "tools/brochure/export_windows.h"
#include "tools/brochure/pack_command.h"
#include "ui/exception.h"

namespace brochure {

namespace fs = std::filesystem;

const std::vector<ExportTarget>& export_targets() {
    static const std::vector<ExportTarget> targets = {
        {"linux-x64", write_linux_x64, finish_linux_x64},
        {"windows-x64", write_windows_x64, finish_windows_x64},
        {"windows-x86", write_windows_x86, finish_windows_x86},
    };
    return targets;
}

namespace {

// The kit: the folder this tool runs from, where the players and what they
// carry are, or INFOFILE_KIT's (tests, a kit unpacked elsewhere).
fs::path own_folder() {
    std::error_code ec;
    if (const char* kit = std::getenv("INFOFILE_KIT"); kit && *kit) return fs::absolute(kit, ec);
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) throw ui::Exception("cannot tell which folder the brochure tool is in");
    return self.parent_path();
}

}  // namespace

bool export_brochure(const fs::path& dir, std::string_view skeleton, const fs::path& drawn, const fs::path& out,
                     const std::string& targets) {
    std::vector<const ExportTarget*> chosen;
    std::istringstream names(targets);
    for (std::string name; std::getline(names, name, ',');) {
        const ExportTarget* found = nullptr;
        for (const ExportTarget& t : export_targets())
            if (name == t.name) found = &t;
        if (!found) {
            std::string known;
            for (const ExportTarget& t : export_targets()) known += (known.empty() ? "" : ", ") + std::string(t.name);
            throw ui::Exception("no target '" + name + "' (there are: " + known + ")");
        }
        chosen.push_back(found);
    }
    if (targets.empty())
        for (const ExportTarget& t : export_targets()) chosen.push_back(&t);

    ExportInput in;
    in.dir = dir;
    in.drawn = drawn;
    std::optional<std::string> pack = make_pack(dir, skeleton, drawn, &in.manifest);
    if (!pack) return false;
    in.pack = std::move(*pack);
    in.kit = own_folder();
    fs::create_directories(out);
    for (const ExportTarget* target : chosen) {
        const std::string name = in.manifest.id + "-" + target->name;
        // Made under another name and renamed once whole: an export stopped
        // halfway leaves no folder that looks finished.
        const fs::path part = out / ("." + name + ".part");
        fs::remove_all(part);
        fs::create_directory(part);
        try {
            target->write(in, part);
        } catch (...) {
            fs::remove_all(part);
            throw;
        }
        fs::remove_all(out / name);
        fs::rename(part, out / name);
        if (target->finish) target->finish(in, out, name);
        std::cout << "wrote " << (out / name).string() << std::endl;
    }
    return true;
}

}  // namespace brochure
