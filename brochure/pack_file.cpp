/*
 * Finds the pack at the end of a file and holds it open, as a copy in memory or as a read-only
 * mapping. open() goes from the file's size to its last bytes, from the trailer there to the
 * pack's start, then gives exactly that span to read(). release() undoes all of it, before each
 * open(), after a failed check and at destruction. has_bytes_past_program() shares the file
 * helpers but none of that state: it works out from ELF or PE headers where a program ends and
 * compares that with the file's size.
 */
#include "brochure/pack_file.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <functional>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <sys/mman.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace brochure::pack {

namespace {

#if defined(_WIN32)
using Handle = HANDLE;
const Handle kNoFile = INVALID_HANDLE_VALUE;

// An empty result stands for an empty name as well as for one that is not UTF-8, since the flag
// makes the call fail on bad bytes instead of replacing them. The first call only counts.
std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Closes the handle on every return of the function that holds it. It must not be copied, or both
// copies would close the same handle.
struct File {
    Handle h = kNoFile;
    ~File() {
        if (h != kNoFile) CloseHandle(h);
    }
};

// One call may give less than asked, so this goes on until `size` bytes are there; the file's end
// before that is a failure. The offset travels in two halves: 0x100000010 is Offset 0x10 and
// OffsetHigh 1.
bool read_at(Handle h, void* to, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<unsigned char*>(to);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // ReadFile takes a 32-bit count, so a larger request is read in pieces of at most 1 GiB.
        const DWORD ask = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(h, out, ask, &got, &at) || got == 0) return false;
        out += got;
        size -= got;
        offset += got;
    }
    return true;
}
#else
struct File {
    // 0 is a valid descriptor, so -1 stands for none.
    int fd = -1;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
};

bool read_at(int fd, void* to, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<unsigned char*>(to);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
        // A signal came before any byte was read; the same read is tried again. A result of 0 is
        // the file's end and counts as failure.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}
#endif

}  // namespace

PackFile::~PackFile() { release(); }

void PackFile::release() noexcept {
    // The pack goes first, as its entries are views into bytes_, which in turn points into copy_
    // or the mapping. Every field ends up empty, so a second call does nothing.
    pack_.reset();
    bytes_ = {};
    copy_.clear();
#if defined(_WIN32)
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    mapping_ = nullptr;
#else
    // munmap needs the length that was mapped, so view_size_ may be reset only after this.
    if (view_) ::munmap(view_, view_size_);
#endif
    view_ = nullptr;
    view_size_ = 0;
}

// An earlier pack is gone even if the new file cannot be opened. `why` is filled for Damaged
// alone; Missing, NoPack and Ok leave it empty.
PackFile::Result PackFile::open(const std::string& path, How how, std::string& why) {
    release();
    why.clear();
    File file;
    std::uint64_t file_size = 0;
#if defined(_WIN32)
    const std::wstring name = wide(path);
    if (name.empty()) {
        why = "its name is not UTF-8";
        return Result::Damaged;
    }
    // Without FILE_SHARE_WRITE, nobody can open the file for writing while this handle is open,
    // and the call fails if somebody already has.
    file.h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == kNoFile) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Result::Missing;
        why = "it cannot be opened (error " + std::to_string(error) + ")";
        return Result::Damaged;
    }
    if (GetFileType(file.h) != FILE_TYPE_DISK) {
        why = "it is not a regular file";
        return Result::Damaged;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart < 0) {
        why = "its size cannot be had";
        return Result::Damaged;
    }
    file_size = static_cast<std::uint64_t>(size.QuadPart);
    auto read_bytes = [&](void* to, std::size_t n, std::uint64_t at) { return read_at(file.h, to, n, at); };
#else
    // Without blocking, so a pipe put in the pack's place cannot hold the
    // start; it is then refused as no regular file.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) {
        // ENOTDIR means that a folder in the path is really a file, so the pack's file cannot
        // exist either.
        if (errno == ENOENT || errno == ENOTDIR) return Result::Missing;
        why = std::string("it cannot be opened: ") + std::strerror(errno);
        return Result::Damaged;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file tested is the one that is read.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
        return Result::Damaged;
    }
    file_size = static_cast<std::uint64_t>(info.st_size);
    auto read_bytes = [&](void* to, std::size_t n, std::uint64_t at) { return read_at(file.fd, to, n, at); };
#endif
    // Must come before the subtraction below, which would wrap for a shorter file.
    if (file_size < kTrailerBytes) return Result::NoPack;
    unsigned char tail[kTrailerBytes];
    if (!read_bytes(tail, sizeof tail, file_size - kTrailerBytes)) {
        why = "its end cannot be read";
        return Result::Damaged;
    }
    const std::optional<std::uint64_t> pack_size = size_from_trailer(tail, file_size, why);
    if (!pack_size) return why.empty() ? Result::NoPack : Result::Damaged;
    // size_from_trailer() has held the size to the file's, so this cannot wrap, and to
    // kMaxPackBytes, so the cast below loses nothing. A pack of 2500 bytes in a file of 10000
    // starts at 7500.
    const std::uint64_t start = file_size - *pack_size;
    const auto length = static_cast<std::size_t>(*pack_size);

    // A copy no longer depends on the file. A mapping does, though it outlives the descriptor or
    // handle that `file` closes on return.
    if (how == How::Copy) {
        copy_.resize(length);
        if (!read_bytes(copy_.data(), length, start)) {
            copy_.clear();
            why = "the pack cannot be read whole";
            return Result::Damaged;
        }
        bytes_ = {reinterpret_cast<const unsigned char*>(copy_.data()), copy_.size()};
    } else {
#if defined(_WIN32)
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        const std::uint64_t grain = system.dwAllocationGranularity ? system.dwAllocationGranularity : 65536;
        // A view can begin only at a multiple of the granularity, so it begins early and bytes_
        // skips the difference. With 65536 and a start of 100000, `from` is 65536 and the pack
        // lies 34464 bytes into the view.
        const std::uint64_t from = start - start % grain;
        mapping_ = CreateFileMappingW(file.h, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping_) {
            why = "the pack cannot be mapped (error " + std::to_string(GetLastError()) + ")";
            return Result::Damaged;
        }
        view_size_ = static_cast<std::size_t>(file_size - from);
        view_ = MapViewOfFile(mapping_, FILE_MAP_READ, static_cast<DWORD>(from >> 32), static_cast<DWORD>(from), view_size_);
        if (!view_) {
            why = "the pack cannot be mapped (error " + std::to_string(GetLastError()) + ")";
            // Closes mapping_, which was already made; GetLastError() is read before this, as a
            // later call may change it.
            release();
            return Result::Damaged;
        }
#else
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::uint64_t grain = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
        // mmap takes only offsets that are multiples of the page size: with 4096 and a start of
        // 10000, `from` is 8192 and the pack lies 1808 bytes in.
        const std::uint64_t from = start - start % grain;
        view_size_ = static_cast<std::size_t>(file_size - from);
        void* view = ::mmap(nullptr, view_size_, PROT_READ, MAP_PRIVATE, file.fd, static_cast<off_t>(from));
        // MAP_FAILED is not null, so it is kept out of view_, which release() would otherwise try
        // to unmap.
        if (view == MAP_FAILED) {
            view_size_ = 0;
            why = std::string("the pack cannot be mapped: ") + std::strerror(errno);
            return Result::Damaged;
        }
        view_ = view;
#endif
        bytes_ = {static_cast<const unsigned char*>(view_) + (start - from), length};
    }
    pack_ = read(bytes_, why);
    if (!pack_) {
        // Drops the copy or mapping along with the refused pack; the reason in `why` stays.
        release();
        return Result::Damaged;
    }
    return Result::Ok;
}

namespace {

// Where a program file's own contents end, from its headers: for ELF the
// furthest of the section table and the segments' and sections' bytes,
// for PE the furthest section's raw data. 0 when the bytes are neither.
std::uint64_t program_end(const std::function<bool(void*, std::size_t, std::uint64_t)>& read, std::uint64_t size) {
    auto u16 = [](const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; };
    auto u32 = [&](const unsigned char* p) { return u16(p) | u16(p + 2) << 16; };
    auto u64 = [&](const unsigned char* p) { return std::uint64_t(u32(p)) | std::uint64_t(u32(p + 4)) << 32; };
    unsigned char head[64] = {};
    if (size < sizeof head || !read(head, sizeof head, 0)) return 0;
    std::uint64_t end = 0;
    // Byte 5 is the byte order, 1 for little-endian, the one order the readers above take. Byte 4
    // is 2 for 64-bit files, whose fields lie at other offsets.
    if (std::memcmp(head, "\x7f" "ELF", 4) == 0 && head[5] == 1) {
        const bool wide = head[4] == 2;
        const std::uint64_t phoff = wide ? u64(head + 32) : u32(head + 28);
        const std::uint64_t shoff = wide ? u64(head + 40) : u32(head + 32);
        const std::uint32_t phentsize = u16(head + (wide ? 54 : 42)), phnum = u16(head + (wide ? 56 : 44));
        const std::uint32_t shentsize = u16(head + (wide ? 58 : 46)), shnum = u16(head + (wide ? 60 : 48));
        // Each table ends at its offset plus row size times count: a section table at 5000 with 30
        // rows of 64 bytes ends at 6920.
        end = std::max(phoff + std::uint64_t(phentsize) * phnum, shoff + std::uint64_t(shentsize) * shnum);
        unsigned char row[64];
        // Rows too short for the fields read here, or longer than `row`, keep the loop from
        // starting, so the read cannot overrun the buffer.
        for (std::uint32_t i = 0; i < phnum && phentsize >= (wide ? 56u : 32u) && phentsize <= sizeof row; ++i) {
            if (!read(row, phentsize, phoff + std::uint64_t(i) * phentsize)) return 0;
            const std::uint64_t offset = wide ? u64(row + 8) : u32(row + 4), filesz = wide ? u64(row + 32) : u32(row + 16);
            end = std::max(end, offset + filesz);
        }
        for (std::uint32_t i = 0; i < shnum && shentsize >= (wide ? 64u : 40u) && shentsize <= sizeof row; ++i) {
            if (!read(row, shentsize, shoff + std::uint64_t(i) * shentsize)) return 0;
            const std::uint32_t type = u32(row + 4);
            const std::uint64_t offset = wide ? u64(row + 24) : u32(row + 16), length = wide ? u64(row + 32) : u32(row + 20);
            if (type != 8) end = std::max(end, offset + length);  // NOBITS takes no room in the file
        }
        return end;
    }
    if (head[0] == 'M' && head[1] == 'Z') {
        const std::uint64_t pe = u32(head + 0x3C);
        unsigned char file_header[24];
        // The 24 bytes are the signature (4) and the file header (20), so offsets into this buffer
        // are 4 more than within the header itself.
        if (!read(file_header, sizeof file_header, pe) || std::memcmp(file_header, "PE\0\0", 4) != 0) return 0;
        const std::uint32_t sections = u16(file_header + 6), optional = u16(file_header + 20);
        // The section table follows the optional header, whose size varies: 128 + 24 + 240 gives
        // 392.
        const std::uint64_t table = pe + 24 + optional;
        for (std::uint32_t i = 0; i < sections; ++i) {
            unsigned char row[40];
            if (!read(row, sizeof row, table + std::uint64_t(i) * 40)) return 0;
            end = std::max(end, std::uint64_t(u32(row + 20)) + u32(row + 16));
        }
        // An unstripped program's symbols and their names come after the
        // sections, a signed one's certificates after everything.
        if (const std::uint64_t symbols = u32(file_header + 12)) {
            // A symbol takes 18 bytes, so 10 of them at 5000 put the names at 5180. The names open
            // with a four-byte length that counts itself, so adding it gives their end.
            const std::uint64_t names = symbols + std::uint64_t(u32(file_header + 16)) * 18;
            unsigned char length[4];
            if (!read(length, sizeof length, names)) return 0;
            end = std::max(end, names + u32(length));
        }
        unsigned char magic[2];
        if (!read(magic, sizeof magic, pe + 24)) return 0;
        // 0x20B marks the 64-bit form, whose directories start 112 bytes into the optional header
        // instead of 96. The certificates are the fifth entry of 8 bytes, so the optional header
        // must reach 40 bytes past that start.
        const std::uint64_t directories = pe + 24 + (u16(magic) == 0x20B ? 112 : 96);
        unsigned char certificates[8];
        if (optional >= directories - (pe + 24) + 5 * 8 && read(certificates, sizeof certificates, directories + 4 * 8) &&
            u32(certificates + 4) != 0)
            end = std::max(end, std::uint64_t(u32(certificates)) + u32(certificates + 4));
        return end;
    }
    return 0;
}

}  // namespace

// False also when the file cannot be opened or measured, or is neither ELF nor PE.
bool has_bytes_past_program(const std::string& path) {
#if defined(_WIN32)
    File file;
    const std::wstring name = wide(path);
    file.h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.h == kNoFile) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart < 0) return false;
    const auto file_size = static_cast<std::uint64_t>(size.QuadPart);
    const Handle h = file.h;
#else
    File file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) return false;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const auto file_size = static_cast<std::uint64_t>(info.st_size);
    const int h = file.fd;
#endif
    // The offsets come from the file's own headers and may point anywhere. Subtracting after at <=
    // file_size is known avoids a sum that could wrap.
    const auto read = [&](void* to, std::size_t n, std::uint64_t at) { return at <= file_size && n <= file_size - at && read_at(h, to, n, at); };
    const std::uint64_t end = program_end(read, file_size);
    // An end of 9000 in a file of 9500 gives true, in one of 9000 false. An end beyond the file,
    // as in a program cut short, gives false too.
    return end > 0 && end < file_size;
}

}  // namespace brochure::pack
