#include "brochure/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brochure/pack.h"
#include "ui/codec.h"
#include "ui/exception.h"

namespace brochure {

namespace {

// `dir`/`name` with every link resolved, if that lies inside `dir`.
bool resolve_inside(const std::filesystem::path& dir, std::string_view name, std::filesystem::path& out, std::string& error) {
    if (!plain_name(name, true)) {
        error = "not a plain name inside the brochure's folder";
        return false;
    }
    auto real = [](const std::filesystem::path& p, std::string& r) {
        char* c = ::realpath(p.c_str(), nullptr);
        if (!c) return false;
        r = c;
        std::free(c);
        return true;
    };
    std::string root, file;
    // Said so as to follow "<what> is ", as every error here does.
    if (!real(dir, root)) {
        error = errno == ENOENT || errno == ENOTDIR ? "missing: there is no folder " + dir.string()
                                                    : "unreadable: the folder " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!real(dir / std::string(name), file)) {
        error = errno == ENOENT || errno == ENOTDIR ? "missing" : std::string("unreadable: ") + std::strerror(errno);
        return false;
    }
    // A link may point anywhere inside the folder, and nowhere else.
    if (root != "/") root += '/';
    if (file.compare(0, root.size(), root) != 0) {
        error = "leads outside the brochure's folder";
        return false;
    }
    out = file;
    return true;
}

}  // namespace

bool read_limited(const std::filesystem::path& file, std::uintmax_t limit, std::string& out, std::string& error) {
    // Opened first and asked afterwards, so what is checked is what is read;
    // a FIFO would otherwise hold the open until someone writes to it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = errno == ENOENT || errno == ENOTDIR ? "missing"
                : errno == ELOOP                  ? "a symbolic link"
                                                  : std::string("unreadable: ") + std::strerror(errno);
        return false;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::string("unreadable: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a file";
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > limit) {
        error = "is " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " a brochure's file may have";
        return false;
    }
    // At most one byte past the limit, should the file grow meanwhile.
    out.assign(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            if (out.size() > limit) break;
            out.resize(std::min<std::uintmax_t>(limit + 1, out.size() * 2 + 1));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("unreadable: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    if (out.size() > limit) {
        error = "grew past the " + std::to_string(limit) + " bytes a brochure's file may have";
        return false;
    }
    return true;
}

bool picture_size(std::string_view bytes, bool png, int& width, int& height) {
    // The pack's reader holds pictures to the same sizes, so both read them
    // the same way.
    return pack::picture_header_size({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, png, width,
                                     height);
}

bool plain_name(std::string_view name, bool folders) {
    // Letters, digits, '-', '_' and '.', never first: no "..", no hidden
    // file, no absolute path, no drive, no backslash, no control character.
    if (name.empty() || name.size() > 255) return false;
    bool start = true;
    for (char c : name) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (c == '/' && folders && !start) {
            start = true;
        } else if (word || (c == '.' && !start)) {
            start = false;
        } else {
            return false;
        }
    }
    return !start;
}

std::string shown_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool read_inside(const std::filesystem::path& dir, std::string_view name, std::uintmax_t limit, std::string& out,
                 std::string& error, std::filesystem::path* resolved) {
    std::filesystem::path file;
    if (!resolve_inside(dir, name, file, error)) return false;
    // The resolved path has no link left in it: one that appears there
    // meanwhile is refused rather than followed.
    if (!read_limited(file, limit, out, error)) return false;
    if (resolved) *resolved = file;
    return true;
}

bool read_own_background(const std::filesystem::path& dir, const Manifest& m, ui::Pixels& out) {
    const auto it = m.pictures.find("background");
    if (it == m.pictures.end()) return false;
    std::string bytes, error;
    if (!read_inside(dir, it->second, kMaxPictureBytes, bytes, error)) return false;
    const std::string ext = std::filesystem::path(it->second).extension().string();
    int width = 0, height = 0;
    const bool png = ext == ".png";
    if ((!png && ext != ".jpg" && ext != ".jpeg") || !picture_size(bytes, png, width, height) || width != 800 || height != 600)
        return false;
    try {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        out = png ? ui::decode_png(data, bytes.size(), it->second) : ui::decode_jpeg(data, bytes.size(), it->second);
    } catch (const ui::Exception&) {
        return false;
    }
    return out.width == 800 && out.height == 600;
}

// Reads the music and the brochure's own pictures from inside the folder,
// the drawn ones from where the art tool put them.
bool read_picture(const std::filesystem::path& dir, const std::string& name, bool own, std::string& bytes,
                  std::filesystem::path& resolved, std::string& error) {
    if (own) return read_inside(dir, name, kMaxPictureBytes, bytes, error, &resolved);
    resolved = dir / name;
    return read_limited(resolved, kMaxPictureBytes, bytes, error);
}

}  // namespace brochure
