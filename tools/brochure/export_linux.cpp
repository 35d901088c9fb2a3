/*
 * Fills a folder with the program, its libraries, fonts and notices, then packs that folder into a
 * .tar.gz beside it. write_linux_x64 has to finish first, since finish_linux_x64 archives whatever
 * stands under the folder's name in `out`. The file copies throw on a target that already exists,
 * so the folder must start without them.
 */
#include "tools/brochure/export_linux.h"

#include <fstream>

#include "tools/brochure/export_files.h"
#include "tools/brochure/pack_command.h"
#include "ui/exception.h"


namespace brochure {

namespace fs = std::filesystem;

namespace {

const char* const kRuntime = "runtime-linux-x64";

fs::path from_kit(const ExportInput& in, const fs::path& name) {
    const fs::path file = in.kit / name;
    std::error_code ec;
    if (!fs::exists(file, ec))
        throw ui::Exception("the kit has no " + name.string() + " (looked in " + in.kit.string() + ")");
    return file;
}

void copy_folder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        // Subfolders are skipped, while a link to a library is copied as a full file under the
        // link's own name.
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), to / entry.path().filename());
    }
}

void make_runnable(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace

void write_linux_x64(const ExportInput& in, const fs::path& folder) {
    const fs::path runtime = from_kit(in, kRuntime);
    const fs::path lib = folder / "lib";
    // This also creates lib, which the later writes of libfmod.so, the program and the music rely
    // on.
    copy_folder(runtime / "lib", lib);
    copy_folder(runtime / "fonts", folder / "fonts");
    copy_folder(runtime / "notices", folder / "notices");
    fs::copy_file(runtime / "LICENSE", folder / "LICENSE");
    fs::copy_file(from_kit(in, "libfmod.so"), lib / "libfmod.so");

    // The player and its pack, one file: it finds its brochure at its own end.
    const fs::path program = lib / "InfoFile";
    {
        std::ofstream f(program, std::ios::binary);
        const std::string player = read_whole(from_kit(in, "infofile-player"), 256ull * 1024 * 1024);
        f.write(player.data(), static_cast<std::streamsize>(player.size()));
        f.write(in.pack.data(), static_cast<std::streamsize>(in.pack.size()));
        // Closed before the test, because buffered bytes may fail to reach the disk only at this
        // point.
        f.close();
        if (!f) throw ui::Exception("cannot write " + program.string());
    }
    make_runnable(program);
    if (!in.manifest.music.empty()) {
        std::string bytes, error;
        if (!read_inside(in.dir, in.manifest.music, kMaxMusicBytes, bytes, error))
            throw ui::Exception("music '" + in.manifest.music + "': " + error);
        write_whole(lib / in.manifest.music, bytes);
    }

    // The libraries and faces beside the program first, whatever the
    // desktop has; nothing from the folder the program is started in.
    const fs::path starter = folder / in.manifest.id;
    {
        std::ofstream f(starter, std::ios::binary);
        // readlink -f lets the starter work through a symbolic link, and exec puts the program in
        // the shell's place, so its exit status reaches the caller.
        f << "#!/bin/sh\n"
             "# The program, with the libraries and faces it carries.\n"
             "here=$(dirname \"$(readlink -f \"$0\")\")\n"
             "LD_LIBRARY_PATH=\"$here/lib\"\n"
             "FONTCONFIG_FILE=\"$here/fonts/fonts.conf\"\n"
             "export LD_LIBRARY_PATH FONTCONFIG_FILE\n"
             "exec \"$here/lib/InfoFile\" \"$@\"\n";
        if (!f) throw ui::Exception("cannot write " + starter.string());
    }
    make_runnable(starter);
}

void finish_linux_x64(const ExportInput&, const fs::path& out, const std::string& folder_name) {
    const fs::path archive = out / (folder_name + ".tar.gz");
    // tar writes under a temporary name in the same directory, so a failed run leaves an earlier
    // archive as it was and the rename replaces it in one step.
    const fs::path part = out / ("." + folder_name + ".tar.gz.part");
    fs::remove(part);
    // Owner and times as a download's: nobody's, and the same on every export.
    run_program({"tar", "--create", "--gzip", "--file", part.string(), "--directory", out.string(), "--owner=0",
         "--group=0", "--numeric-owner", "--sort=name", "--mtime=@0", "--", folder_name});
    fs::rename(part, archive);
}

}  // namespace brochure
