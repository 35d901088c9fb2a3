// A file read at start-up must be a plain file of a bounded size: a named
// pipe would keep the reader waiting for a writer that never comes, and a
// device such as /dev/urandom would feed it for ever.
#pragma once

#include <cstdint>
#include <string>

namespace ui {

// Why the file at `path` is not to be read: not there, not a regular file,
// or more than `most` bytes; an empty string when it may be read. Looking
// never opens the file, so a pipe does not block here either.
std::string unfit_file(const std::string& path, std::uintmax_t most);

// Whether anything is at `path` at all (a dangling link counts as nothing).
bool file_exists(const std::string& path);

}  // namespace ui
