#include "brochure/pack_file.h"

#include <cerrno>
#include <cstring>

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

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

struct File {
    Handle h = kNoFile;
    ~File() {
        if (h != kNoFile) CloseHandle(h);
    }
};

bool read_at(Handle h, void* to, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<unsigned char*>(to);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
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
    int fd = -1;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
};

bool read_at(int fd, void* to, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<unsigned char*>(to);
    while (size > 0) {
        const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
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
    pack_.reset();
    bytes_ = {};
    copy_.clear();
#if defined(_WIN32)
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
    mapping_ = nullptr;
#else
    if (view_) ::munmap(view_, view_size_);
#endif
    view_ = nullptr;
    view_size_ = 0;
}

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
        if (errno == ENOENT || errno == ENOTDIR) return Result::Missing;
        why = std::string("it cannot be opened: ") + std::strerror(errno);
        return Result::Damaged;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
        return Result::Damaged;
    }
    file_size = static_cast<std::uint64_t>(info.st_size);
    auto read_bytes = [&](void* to, std::size_t n, std::uint64_t at) { return read_at(file.fd, to, n, at); };
#endif
    if (file_size < kTrailerBytes) return Result::NoPack;
    unsigned char tail[kTrailerBytes];
    if (!read_bytes(tail, sizeof tail, file_size - kTrailerBytes)) {
        why = "its end cannot be read";
        return Result::Damaged;
    }
    const std::optional<std::uint64_t> pack_size = size_from_trailer(tail, file_size, why);
    if (!pack_size) return why.empty() ? Result::NoPack : Result::Damaged;
    const std::uint64_t start = file_size - *pack_size;
    const auto length = static_cast<std::size_t>(*pack_size);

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
            release();
            return Result::Damaged;
        }
#else
        const long page = ::sysconf(_SC_PAGESIZE);
        const std::uint64_t grain = page > 0 ? static_cast<std::uint64_t>(page) : 4096;
        const std::uint64_t from = start - start % grain;
        view_size_ = static_cast<std::size_t>(file_size - from);
        void* view = ::mmap(nullptr, view_size_, PROT_READ, MAP_PRIVATE, file.fd, static_cast<off_t>(from));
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
        release();
        return Result::Damaged;
    }
    return Result::Ok;
}

}  // namespace brochure::pack
