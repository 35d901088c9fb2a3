#include "ui/library_file.h"

#if !defined(_WIN32)
#  include <elf.h>
#  include <fcntl.h>
#  include <link.h>
#  include <sys/auxv.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#  include <cstdlib>
#  include <cstring>
#  include <vector>
#endif

namespace ui {

#if !defined(_WIN32)

namespace {

// The linker's name for this program's own ELF header: what "our machine"
// means, without a table of architectures.
extern "C" const ElfW(Ehdr) __ehdr_start;

bool read_at(int fd, void* into, std::size_t size, off_t offset) {
    auto* bytes = static_cast<unsigned char*>(into);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

constexpr const char* kOtherMachine = "built for another kind of machine";

// start + length <= size, without overflowing.
bool inside(std::uint64_t start, std::uint64_t length, std::uint64_t size) {
    return start <= size && length <= size - start;
}

}  // namespace

std::string program_folder() {
    std::vector<char> name(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < name.size()) {
            const std::string path(name.data(), static_cast<std::size_t>(length));
            const std::size_t cut = path.rfind('/');
            if (cut == std::string::npos) return {};
            return path.substr(0, cut + 1);
        }
        name.resize(name.size() * 2);
    }
}

std::string check_library_file(const std::string& path) {
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } const file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return std::strerror(errno);
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    const auto size = static_cast<std::uint64_t>(info.st_size);

    ElfW(Ehdr) header{};
    if (size < sizeof header || !read_at(file.fd, &header, sizeof header, 0)) return "too short for an ELF header";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    const ElfW(Ehdr)& ours = __ehdr_start;
    if (header.e_ident[EI_CLASS] != ours.e_ident[EI_CLASS] || header.e_ident[EI_DATA] != ours.e_ident[EI_DATA] ||
        header.e_machine != ours.e_machine)
        return kOtherMachine;
    if (header.e_type != ET_DYN) return "not a shared library";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) return "no usable program headers";
    if (!inside(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)), size))
        return "cut short: its program headers lie past the end of the file";

    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!read_at(file.fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), static_cast<off_t>(header.e_phoff)))
        return "cannot read its program headers";
    bool loadable = false;
    for (const ElfW(Phdr)& segment : segments) {
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        loadable = loadable || segment.p_type == PT_LOAD;
        if (!inside(segment.p_offset, segment.p_filesz, size))
            return "cut short: a segment lies past the end of the file";
    }
    if (!loadable) return "nothing to load";
    return {};
}

std::string find_library_file(const std::string& name, const std::string& system_folder) {
    std::vector<std::string> folders;
    // Set-user-ID and the like: the loader ignores LD_LIBRARY_PATH, and so do we.
    const char* search = getauxval(AT_SECURE) != 0 ? nullptr : std::getenv("LD_LIBRARY_PATH");
    if (search != nullptr) {
        const std::string entries = search;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = entries.find_first_of(":;", start);
            const std::string folder = entries.substr(start, end == std::string::npos ? end : end - start);
            folders.push_back(folder.empty() ? "." : folder);
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (const std::string own = program_folder(); !own.empty()) folders.push_back(own);
    if (!system_folder.empty()) folders.push_back(system_folder);
    for (std::string folder : folders) {
        if (folder.back() != '/') folder += '/';
        const std::string path = folder + name;
        if (::access(path.c_str(), F_OK) != 0) continue;
        if (check_library_file(path) == kOtherMachine) continue;
        return path;
    }
    return {};
}

#endif

}  // namespace ui
