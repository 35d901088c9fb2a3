#include "ui/sdl/desktop_opener.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#  include <dirent.h>
#  include <fcntl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace ui::sdl {

namespace {

constexpr const char* kComposeVariable = "XCOMPOSEFILE";
constexpr const char* kOpener = "xdg-open";

// A variable the program set for its own sake, and what the user had there
// (nothing: it was unset), which is what other programs get. Filled before
// any other thread exists, and only read after.
struct OwnVariable {
    const char* name;
    std::optional<std::string> users;
};
std::vector<OwnVariable> own_variables;

bool is_own(const char* name) {
    for (const OwnVariable& v : own_variables)
        if (std::strcmp(v.name, name) == 0) return true;
    return false;
}

void set_own(const char* name, const std::string& value) {
    if (is_own(name)) return;
    std::optional<std::string> users;
    if (const char* before = std::getenv(name)) users = before;
    if (::setenv(name, value.c_str(), 1) == 0) own_variables.push_back({name, std::move(users)});
}

// The opener as PATH finds it, or empty. Only absolute entries count: an
// empty one means the current folder and a relative one a folder below it,
// and a web address is never handed to whatever happens to lie there.
// Only a regular file that may be run is the opener: a folder or a plain
// file of that name is passed over, as the shell's own search does.
std::string find_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + program;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

// The opener inherits every descriptor not marked close-on-exec, and not
// all of ours are: SDL's disk audio output, for one, opens its file without
// the mark, and a browser started from the opener would hold it open for as
// long as it runs. Nothing here starts another program that needs any.
void keep_descriptors_from_children() {
#if defined(__linux__)
    if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    // Kernels before 5.11: one by one.
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
        }
        ::closedir(folder);
    }
#endif
}

bool is_variable(const char* entry, const char* name) {
    const std::size_t length = std::strlen(name);
    return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

}  // namespace

void skip_compose_table() { set_own(kComposeVariable, "/dev/null"); }

void name_window_class(const std::string& name) {
    if (name.empty()) return;
    for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
        const char* users = std::getenv(variable);
        if (!(users && *users)) set_own(variable, name);
    }
}

bool open_with_desktop(const std::string& url) {
    const std::string opener = find_on_path(kOpener);
    if (opener.empty()) return false;

    // Everything the child needs is made before it exists: between fork
    // and exec only async-signal-safe calls may run, as other threads may
    // have held the heap's locks.
    std::vector<std::string> users_entries;
    std::vector<char*> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // As SDL's own opener does: a preloaded library meant for this
        // program (a game overlay, say) has no business in a browser.
        if (is_variable(*entry, "LD_PRELOAD")) continue;
        bool ours = false;
        for (const OwnVariable& v : own_variables) ours = ours || is_variable(*entry, v.name);
        if (!ours) env.push_back(*entry);
    }
    users_entries.reserve(own_variables.size());
    for (const OwnVariable& v : own_variables) {
        if (!v.users) continue;
        users_entries.push_back(std::string(v.name) + "=" + *v.users);
        env.push_back(users_entries.back().data());
    }
    env.push_back(nullptr);
    std::string argument = url;
    std::string name = kOpener;
    char* argv[] = {name.data(), argument.data(), nullptr};

    keep_descriptors_from_children();
    // Started from a child that ends at once, the opener is adopted by init
    // and never left for this program to reap.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const pid_t opener_process = ::fork();
        if (opener_process == 0) {
            ::execve(opener.c_str(), argv, env.data());
            ::_exit(127);
        }
        ::_exit(opener_process > 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ui::sdl
