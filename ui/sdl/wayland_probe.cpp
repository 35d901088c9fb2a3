#include "ui/sdl/wayland_probe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ui::sdl {
namespace {

using Clock = std::chrono::steady_clock;

// The whole probe, connecting included: a compositor answers within
// milliseconds, and one that takes this long would leave SDL's start-up
// waiting just as long.
constexpr std::chrono::milliseconds kProbeBound{3000};

// The wire format: each message starts with the object's id and a word
// holding the message's size in bytes (high half) and its opcode (low).
void put_message(std::uint32_t* words, std::uint32_t object, std::uint32_t opcode, std::uint32_t new_id) {
    words[0] = object;
    words[1] = (12u << 16) | opcode;
    words[2] = new_id;
}

// Waits until the socket is ready for `events` or the deadline passes.
bool wait_until(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd waiting{fd, events, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Connects by the deadline: 0, or why not (ETIMEDOUT when the deadline
// passed). A compositor whose queue of connections is full refuses a
// socket that may not wait (EAGAIN) rather than holding it: it is asked
// again until the deadline.
int connect_by(int fd, const sockaddr_un& address, Clock::time_point deadline) {
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == EINPROGRESS) {
            if (!wait_until(fd, POLLOUT, deadline)) return ETIMEDOUT;
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
            return error;
        }
        if (errno != EAGAIN) return errno;
        if (Clock::now() >= deadline) return ETIMEDOUT;
        ::poll(nullptr, 0, 10);
    }
}

}  // namespace

WaylandProbe probe_wayland() {
    const Clock::time_point deadline = Clock::now() + kProbeBound;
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
    } const socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (socket.fd < 0) return WaylandProbe::Absent;
    // Nobody listening there fails SDL's own attempt cleanly; something
    // that never takes the connection would hold it.
    if (const int error = connect_by(socket.fd, address, deadline); error != 0)
        return error == ETIMEDOUT ? WaylandProbe::NotCompositor : WaylandProbe::Absent;

    // wl_display (object 1): get_registry (opcode 1) as object 2, then
    // sync (opcode 0) as object 3. Two dozen bytes fit in any new socket's
    // buffer.
    std::uint32_t request[6];
    put_message(request, 1, 1, 2);
    put_message(request + 3, 1, 0, 3);
    if (::send(socket.fd, request, sizeof request, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request))
        return WaylandProbe::NotCompositor;

    // The first reply is an event of one of those three objects (the
    // registry's globals, the sync's done, or the display's error), whole
    // words long. Anything else is not a compositor, nor is a peer that
    // has not said that much by the deadline, however it trickles in.
    std::uint32_t header[2];
    std::size_t got = 0;
    while (got < sizeof header) {
        if (!wait_until(socket.fd, POLLIN, deadline)) return WaylandProbe::NotCompositor;
        const ssize_t n = ::recv(socket.fd, reinterpret_cast<char*>(header) + got, sizeof header - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return WaylandProbe::NotCompositor;
        got += static_cast<std::size_t>(n);
    }
    const std::uint32_t object = header[0], size = header[1] >> 16;
    const bool plausible = object >= 1 && object <= 3 && size >= 8 && size % 4 == 0;
    return plausible ? WaylandProbe::Compositor : WaylandProbe::NotCompositor;
}

}  // namespace ui::sdl
