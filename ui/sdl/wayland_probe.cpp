#include "ui/sdl/wayland_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ui::sdl {
namespace {

// A compositor answers the sync at once; one that is this slow would leave
// SDL's start-up waiting just as long.
constexpr int kAnswerWithinMs = 10000;

// The wire format: each message starts with the object's id and a word
// holding the message's size in bytes (high half) and its opcode (low).
void put_message(std::uint32_t* words, std::uint32_t object, std::uint32_t opcode, std::uint32_t new_id) {
    words[0] = object;
    words[1] = (12u << 16) | opcode;
    words[2] = new_id;
}

}  // namespace

WaylandProbe probe_wayland() {
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) return WaylandProbe::Compositor;
    const char* named = std::getenv("WAYLAND_DISPLAY");
    const std::string name = named && *named ? named : "wayland-0";
    std::string path = name;
    if (name.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return WaylandProbe::Absent;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return WaylandProbe::Absent;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    struct Socket {
        int fd;
        ~Socket() {
            if (fd >= 0) ::close(fd);
        }
    } const socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0) return WaylandProbe::Absent;
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return WaylandProbe::Absent;

    // wl_display (object 1): get_registry (opcode 1) as object 2, then
    // sync (opcode 0) as object 3.
    std::uint32_t request[6];
    put_message(request, 1, 1, 2);
    put_message(request + 3, 1, 0, 3);
    if (::send(socket.fd, request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request))
        return WaylandProbe::NotCompositor;

    // The first reply is an event of one of those three objects (the
    // registry's globals, the sync's done, or the display's error), whole
    // words long. Anything else is not a compositor.
    std::uint32_t header[2];
    std::size_t got = 0;
    while (got < sizeof header) {
        pollfd waiting{socket.fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kAnswerWithinMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return WaylandProbe::NotCompositor;
        const ssize_t n = ::recv(socket.fd, reinterpret_cast<char*>(header) + got, sizeof header - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return WaylandProbe::NotCompositor;
        got += static_cast<std::size_t>(n);
    }
    const std::uint32_t object = header[0], size = header[1] >> 16;
    const bool plausible = object >= 1 && object <= 3 && size >= 8 && size % 4 == 0;
    return plausible ? WaylandProbe::Compositor : WaylandProbe::NotCompositor;
}

}  // namespace ui::sdl
