/*
 * Finds the running program's own file and opens the brochure pack from it, falling back to a
 * .pack file beside it only when the program carries none. The path is looked up first, since the
 * fallback's name and the error messages are made from it. Every outcome other than an opened pack
 * leaves as a ui::Exception.
 */
#include "app/brochure_pack.h"

#include <string>
#include <vector>

#include "ui/exception.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace app {

namespace {

using brochure::pack::PackFile;

// The program's own file, as the system started it (UTF-8); empty when it
// cannot be had.
std::string own_file() {
#if defined(_WIN32)
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        // A truncated name fills the whole buffer, so only a strictly smaller length proves the
        // path complete.
        if (length < name.size()) {
            const int n = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
            if (n <= 0) return {};
            std::string out(static_cast<std::size_t>(n), '\0');
            WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(length), out.data(), n, nullptr, nullptr);
            return out;
        }
        // Doubling from 260 reaches 33280, the first size past this limit; if even that is filled,
        // the search gives up.
        if (name.size() >= 32768) return {};
        name.resize(name.size() * 2);
    }
#else
    std::vector<char> name(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size());
        if (length <= 0) return {};
        // readlink cuts a long path silently and adds no terminator: 256 bytes in a 256-byte
        // buffer may be a cut path, so 512 is tried next.
        if (static_cast<std::size_t>(length) < name.size()) return std::string(name.data(), static_cast<std::size_t>(length));
        name.resize(name.size() * 2);
    }
#endif
}

std::string file_name(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// InfoFile -> InfoFile.pack; on Windows InfoFile.exe -> InfoFile.pack.
std::string beside(const std::string& program) {
    std::string stem = program;
#if defined(_WIN32)
    // With fewer than four characters, size() - 4 would wrap round and substr would throw.
    if (stem.size() > 4) {
        std::string end = stem.substr(stem.size() - 4);
        // Only the copied ending is lowered, so InfoFile.EXE matches too and the stem keeps its
        // case.
        for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (end == ".exe") stem.resize(stem.size() - 4);
    }
#endif
    return stem + ".pack";
}

}  // namespace

const brochure::pack::Pack& open_program_pack(PackFile& file) {
    const std::string program = own_file();
    if (program.empty()) throw ui::Exception("no brochure: cannot tell which file the program is");
    std::string why;
#if defined(_WIN32)
    const std::string& own = program;
#else
    // The running program itself, even if its name has gone or changed
    // meanwhile; nobody can change a running program's file, so it is mapped.
    const std::string own = "/proc/self/exe";
#endif
    switch (file.open(own, PackFile::How::Map, why)) {
    case PackFile::Result::Ok:
        return file.pack();
    // Damage ends the search here: the pack beside the program is not tried in its place.
    case PackFile::Result::Damaged:
        throw ui::Exception("the brochure in " + file_name(program) + " is damaged: " + why);
    case PackFile::Result::Missing:
    case PackFile::Result::NoPack:
        // A program that goes on past its own end carried a pack once.
        if (brochure::pack::has_bytes_past_program(own))
            throw ui::Exception("the brochure in " + file_name(program) + " is damaged: it was cut short");
        break;
    }
    // Built from the real path, not from `own`, which on Linux would give /proc/self/exe.pack.
    const std::string pack = beside(program);
#if defined(_WIN32)
    const PackFile::How how = PackFile::How::Map;  // Windows keeps a mapped file whole
#else
    // Here another process can shorten a file while it is mapped, and touching a page past the new
    // end raises SIGBUS.
    const PackFile::How how = PackFile::How::Copy;
#endif
    switch (file.open(pack, how, why)) {
    case PackFile::Result::Ok:
        return file.pack();
    case PackFile::Result::Damaged:
        throw ui::Exception("the brochure " + file_name(pack) + " is damaged: " + why);
    // For the program's own file this result is ordinary; a file named as the pack has to be one.
    case PackFile::Result::NoPack:
        throw ui::Exception("the brochure " + file_name(pack) + " is damaged: it does not end as a pack does");
    case PackFile::Result::Missing:
        break;
    }
    throw ui::Exception("no brochure: " + file_name(program) + " carries none, and there is no " + file_name(pack) +
                        " beside it");
}

}  // namespace app
