/*
 * Reads size-limited files, picks a brochure's pictures and runs packaging programs for the export
 * targets. Failures leave as a ui::Exception naming the file, picture or program, so callers have
 * no return code to check.
 */
#include "tools/brochure/export_files.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "ui/exception.h"

extern char** environ;

namespace brochure {

namespace fs = std::filesystem;

std::string read_whole(const fs::path& file, std::uintmax_t limit) {
    std::string bytes, error;
    if (!read_limited(file, limit, bytes, error)) throw ui::Exception(file.string() + ": " + error);
    return bytes;
}

std::string picture_of(const ExportInput& in, const std::string& kind) {
    const auto named = in.manifest.pictures.find(kind);
    // A named picture that cannot be read ends the export; the drawn one does not stand in for it.
    if (named != in.manifest.pictures.end()) {
        std::string bytes, error;
        if (!read_inside(in.dir, named->second, kMaxPictureBytes, bytes, error))
            throw ui::Exception("picture '" + named->second + "': " + error);
        return bytes;
    }
    if (in.drawn.empty()) throw ui::Exception("no " + kind + " picture was drawn");
    return read_whole(in.drawn / (kind + ".png"), kMaxPictureBytes);
}

void run_program(const std::vector<std::string>& argv, std::string_view which) {
    // The pointers borrow argv's strings, so argv must stay unchanged until the spawn and hold at
    // least the program's name.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        throw ui::Exception("cannot start " + argv[0] + (which.empty() ? "" : " (" + std::string(which) + ")"));
    int status = 0;
    // Only an interrupted wait is waited again: any other failure would
    // fail the same way for ever.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw ui::Exception("cannot wait for " + argv[0]);
    // A program killed by a signal has no exit status to read, so WIFEXITED comes first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw ui::Exception(argv[0] + " failed");
}

}  // namespace brochure
