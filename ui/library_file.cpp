/*
 * Locates a shared library, checks its ELF headers against the real file size, and passes it to
 * the dynamic loader through the descriptor that was checked. find_library_file builds an ordered
 * list of candidate paths, with help from program_folder and cached_library_paths, and opens each
 * as a LibraryFile until one fits the machine. The constructor opens and checks in one go, leaving
 * its verdict in unfit_, which load consults before calling dlopen on the descriptor's /proc name.
 * The descriptor ties the steps together, so the object has to outlive the loaded library unless
 * keep_open_for_good is called. On Windows none of this is compiled.
 */
#include "ui/library_file.h"

#if !defined(_WIN32)
#  include <dlfcn.h>
#  include <elf.h>
#  include <fcntl.h>
#  include <link.h>
#  include <sys/auxv.h>
#  include <sys/stat.h>
#  include <unistd.h>

#  include <cerrno>
#  include <cstdlib>
#  include <cstdint>
#  include <cstring>
#  include <utility>
#  include <vector>
#endif

namespace ui {

#if !defined(_WIN32)

namespace {

// The linker's name for this program's own ELF header: what "our machine"
// means, without a table of architectures.
extern "C" const ElfW(Ehdr) __ehdr_start;

// Loops because pread may deliver fewer bytes than asked or be interrupted by a signal. End of
// file before `size` bytes counts as failure, and the buffer may then be partly filled. The
// descriptor's own file position is not moved.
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
    // The subtraction cannot wrap because start <= size is tested first. With size 100, start 90
    // and length 20, 20 <= 10 fails; a huge length that would wrap start + length fails the same
    // way.
    return start <= size && length <= size - start;
}

// The folder must not be empty, since back() is called on it; callers test for that or substitute
// "." first.
std::string in_folder(std::string folder, const std::string& name) {
    if (folder.back() != '/') folder += '/';
    return folder + name;
}

}  // namespace

std::string program_folder() {
    std::vector<char> name(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", name.data(), name.size());
        if (length < 0) return {};
        // readlink neither adds a terminator nor reports truncation, so a result that fills the
        // buffer may be cut off. Exactly 256 bytes in the first buffer therefore means another try
        // with 512.
        if (static_cast<std::size_t>(length) < name.size()) {
            const std::string path(name.data(), static_cast<std::size_t>(length));
            const std::size_t cut = path.rfind('/');
            if (cut == std::string::npos) return {};
            return path.substr(0, cut + 1);
        }
        name.resize(name.size() * 2);
    }
}

namespace {

// The check, on the file open at `fd`.
std::string check_open_library(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::strerror(errno);
    // Only a regular file has an st_size that the range checks below can rely on.
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    const auto size = static_cast<std::uint64_t>(info.st_size);

    ElfW(Ehdr) header{};
    if (size < sizeof header || !read_at(fd, &header, sizeof header, 0)) return "too short for an ELF header";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return "not an ELF file";
    const ElfW(Ehdr)& ours = __ehdr_start;
    // Class and byte order are compared before any wider header field is used, because those
    // fields only read correctly when both match ours.
    if (header.e_ident[EI_CLASS] != ours.e_ident[EI_CLASS] || header.e_ident[EI_DATA] != ours.e_ident[EI_DATA] ||
        header.e_machine != ours.e_machine)
        return kOtherMachine;
    if (header.e_type != ET_DYN) return "not a shared library";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) return "no usable program headers";
    if (!inside(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)), size))
        return "cut short: its program headers lie past the end of the file";

    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!read_at(fd, segments.data(), segments.size() * sizeof(ElfW(Phdr)), static_cast<off_t>(header.e_phoff)))
        return "cannot read its program headers";
    bool loadable = false;
    for (const ElfW(Phdr)& segment : segments) {
        // The dynamic segment must lie inside the file too, but it does not make the file
        // loadable; at least one PT_LOAD is needed for that.
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
        loadable = loadable || segment.p_type == PT_LOAD;
        // p_filesz is the part backed by the file. p_memsz may be larger, as for zero-initialised
        // data, and needs no bytes in the file.
        if (!inside(segment.p_offset, segment.p_filesz, size))
            return "cut short: a segment lies past the end of the file";
    }
    if (!loadable) return "nothing to load";
    return {};
}

std::string descriptor_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// ldconfig's cache (glibc 2.32 and later write only this format; earlier
// ones put it after an older one, which the loader skips): a header, then
// one entry per library, keyed by its name; the names are offsets into the
// file, counted from the header.
constexpr char kCacheMagic[] = "glibc-ld.so.cache1.1";
constexpr char kOldCacheMagic[] = "ld.so-1.7.0";
// Mirrors the bytes on disk, so field order and widths must not change: 20 bytes of magic, then 28
// more, 48 in all with no padding.
struct CacheHeader {
    char magic[sizeof kCacheMagic - 1];
    std::uint32_t libraries;
    std::uint32_t strings_size;
    std::uint8_t flags;
    std::uint8_t unused_bytes[3];
    std::uint32_t extension_offset;
    std::uint32_t unused[3];
};
struct CacheEntry {
    std::int32_t flags;
    std::uint32_t key;
    std::uint32_t value;
    std::uint32_t os_version;
    std::uint64_t hardware;
};
struct OldCacheEntry {
    std::int32_t flags;
    std::uint32_t key;
    std::uint32_t value;
};
constexpr std::int32_t kCacheTypeMask = 0xff;
constexpr std::int32_t kCacheElfLibc6 = 3;
// The loader reads no larger cache than a program would sensibly map.
constexpr std::uint64_t kLargestCache = 64u << 20;

}  // namespace

LibraryFile::LibraryFile(std::string path) : path_(std::move(path)) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, which the regular file
    // check then turns down. O_CLOEXEC keeps the descriptor out of programs started later.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        unfit_ = std::strerror(errno);
        return;
    }
    found_ = true;
    unfit_ = check_open_library(fd_);
}

LibraryFile::~LibraryFile() {
    if (fd_ >= 0) ::close(fd_);
}

LibraryFile::LibraryFile(LibraryFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), found_(other.found_),
      unfit_(std::move(other.unfit_)) {}

LibraryFile& LibraryFile::operator=(LibraryFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        found_ = other.found_;
        unfit_ = std::move(other.unfit_);
    }
    return *this;
}

// The verdict text doubles as the flag, so check_open_library has to return this very constant for
// a foreign machine.
bool LibraryFile::other_machine() const { return unfit_ == kOtherMachine; }

void* LibraryFile::load(int flags, std::string& why) {
    if (fd_ < 0 || !unfit_.empty()) {
        why = unfit_.empty() ? "not open" : unfit_;
        return nullptr;
    }
    // A library loaded by this name earlier and still loaded (its own
    // descriptor long closed) would come back instead: the name is made
    // anew, on another number, until it is free. (The loader also knows
    // a file it holds under another name, and gives that back: that one
    // is this very file.)
    for (int tries = 0; tries < 8; ++tries) {
        const std::string name = descriptor_name(fd_);
        bool taken = false;
        if (void* earlier = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
            link_map* map = nullptr;
            // The name counts as taken when the loaded library carries it, and also when the
            // loader cannot say. A different name means the loader recognised this same file under
            // another path, so loading may go on.
            taken = ::dlinfo(earlier, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || name == map->l_name;
            ::dlclose(earlier);
        }
        if (!taken) {
            void* handle = ::dlopen(name.c_str(), flags);
            if (handle == nullptr) {
                const char* error = ::dlerror();
                why = error ? error : "the loader refused it";
            }
            return handle;
        }
        // The duplicate refers to the same open file, so the check still holds. It gets the lowest
        // free number above the current one, and is made before the old one is closed so the file
        // is never let go.
        const int again = ::fcntl(fd_, F_DUPFD_CLOEXEC, fd_ + 1);
        if (again < 0) break;
        ::close(fd_);
        fd_ = again;
    }
    why = "no free name to load it by";
    return nullptr;
}

// Forgetting the number without closing it keeps the destructor away from it; a later load on this
// object reports "not open".
void LibraryFile::keep_open_for_good() { fd_ = -1; }

std::string check_library_file(const std::string& path) { return LibraryFile(path).unfit(); }

std::vector<std::string> cached_library_paths(const std::string& cache, const std::string& name) {
    std::vector<std::string> paths;
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } const file{::open(cache.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return paths;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kLargestCache) return paths;
    std::vector<char> data(size);
    if (size == 0 || !read_at(file.fd, data.data(), data.size(), 0)) return paths;

    // The current format, alone or after the old one's entries.
    std::uint64_t start = 0;
    // The old header: its magic, then the number of entries at the next
    // word; the current header follows the entries, at a multiple of 8.
    constexpr std::size_t kOldCount = 12, kOldEntries = 16;
    if (size >= kOldEntries && std::memcmp(data.data(), kOldCacheMagic, sizeof kOldCacheMagic - 1) == 0) {
        std::uint32_t old_entries = 0;
        std::memcpy(&old_entries, data.data() + kOldCount, sizeof old_entries);
        // With 3 old entries the end is 16 + 3 * 12 = 52, rounded up to 56 for the current header.
        start = kOldEntries + std::uint64_t{old_entries} * sizeof(OldCacheEntry);
        start = (start + 7) & ~std::uint64_t{7};
    }
    CacheHeader header{};
    if (!inside(start, sizeof header, size)) return paths;
    std::memcpy(&header, data.data() + start, sizeof header);
    if (std::memcmp(header.magic, kCacheMagic, sizeof header.magic) != 0) return paths;
    if (!inside(start + sizeof header, std::uint64_t{header.libraries} * sizeof(CacheEntry), size)) return paths;

    const char* const base = data.data() + start;
    // Name offsets count from the current header, so they are bounded by what remains after it,
    // not by the whole file size.
    const std::uint64_t left = size - start;
    // A name inside the file, ending within it.
    const auto text = [&](std::uint32_t offset, std::string& out) {
        if (offset >= left) return false;
        const void* end = std::memchr(base + offset, '\0', left - offset);
        if (end == nullptr) return false;
        out.assign(base + offset, static_cast<const char*>(end));
        return true;
    };
    for (std::uint32_t i = 0; i < header.libraries; ++i) {
        CacheEntry entry{};
        // Copied out rather than read through a cast pointer, since the char buffer promises no
        // alignment for the entry.
        std::memcpy(&entry, base + sizeof header + std::size_t{i} * sizeof entry, sizeof entry);
        if ((entry.flags & kCacheTypeMask) != kCacheElfLibc6) continue;
        std::string key, value;
        if (!text(entry.key, key) || key != name || !text(entry.value, value)) continue;
        if (!value.empty() && value.front() == '/') paths.push_back(value);
    }
    return paths;
}

LibraryFile find_library_file(const std::string& name, const std::string& system_folder, const std::string& cache) {
    std::vector<std::string> places;
    // Set-user-ID and the like: the loader ignores LD_LIBRARY_PATH, and so do we.
    const char* search = getauxval(AT_SECURE) != 0 ? nullptr : std::getenv("LD_LIBRARY_PATH");
    if (search != nullptr) {
        const std::string entries = search;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = entries.find_first_of(":;", start);
            // An empty piece still counts: "/a::/b" gives /a, the current folder and /b, in that
            // order.
            const std::string folder = entries.substr(start, end == std::string::npos ? end : end - start);
            places.push_back(in_folder(folder.empty() ? "." : folder, name));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    if (const std::string own = program_folder(); !own.empty()) places.push_back(own + name);
    for (std::string& cached : cached_library_paths(cache, name)) places.push_back(std::move(cached));
    if (!system_folder.empty()) places.push_back(in_folder(system_folder, name));
    for (const std::string& path : places) {
        LibraryFile file(path);
        // A file that is unfit for another reason, such as being cut short, ends the search and is
        // returned, so the caller can read the cause from unfit().
        if (!file.found() || file.other_machine()) continue;
        return file;
    }
    return LibraryFile(std::string());
}

#endif

}  // namespace ui
