// Finding and vetting the libraries the program loads at run time (the
// sound library, the JPEG decoder) before the dynamic loader sees them.
#pragma once

#include <string>
#include <vector>

namespace ui {

// The folder holding the running program's own file, ending in a
// separator, as the system reports it (never from argv[0], which whoever
// starts the program may set to anything); empty when it cannot be found.
std::string program_folder();

// A library file held open from the moment it is checked until the
// loader has it, and loaded through that very descriptor: a file put in its
// place meanwhile (renamed over it, a link turned elsewhere) is never the
// one loaded.
//
// The check: the dynamic loader maps a library's segments as its headers
// describe them and touches them at once; a file shorter than its headers
// say (a cut-off download, a full disk) then ends the process with SIGBUS
// inside the loader, where nothing can catch it. So the file must be a
// regular file holding an ELF shared object of this program's own class,
// byte order and machine, whose program headers and loadable segments all
// lie inside the file.
class LibraryFile {
public:
    // Opens and checks the file at `path`.
    explicit LibraryFile(std::string path);
    ~LibraryFile();
    LibraryFile(LibraryFile&& other) noexcept;
    LibraryFile& operator=(LibraryFile&& other) noexcept;
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    const std::string& path() const { return path_; }
    // Why the file cannot be handed to the loader; empty when it can.
    const std::string& unfit() const { return unfit_; }
    // There was a file to open at all.
    bool found() const { return found_; }
    // A library for another kind of machine, which the loader passes over.
    bool other_machine() const;

    // dlopen of the file checked; null, with the loader's reason in `why`,
    // when it refuses. The loader knows the library by the descriptor's
    // name (/proc/self/fd/N), and would hand the same library back for
    // that name while it stays loaded: the file stays open (and the number
    // taken) for as long as the library is loaded. That name is also what
    // the library learns of itself (dladdr); readlink of it gives the file.
    void* load(int flags, std::string& why);
    // For a library that is never let go: its descriptor stays open for
    // the life of the process.
    void keep_open_for_good();

private:
    std::string path_;
    int fd_ = -1;
    bool found_ = false;
    std::string unfit_;
};

// Why the file at `path` cannot be handed to the dynamic loader, or an empty
// string when it can (the check above).
std::string check_library_file(const std::string& path);

// The library file the dynamic loader would take for the bare library name
// `name`, looked for as the loader looks for it: each folder of
// LD_LIBRARY_PATH (unless the process runs with raised privileges; an
// empty entry is the current folder), then the program's own folder (its
// RUNPATH), then the files the loader's cache (`cache`, /etc/ld.so.cache
// as ldconfig writes it) names for it, then `system_folder`. A file built
// for another kind of machine is passed over, as the loader passes it
// over. The file comes back open and checked; found() is false when no
// place holds one.
LibraryFile find_library_file(const std::string& name, const std::string& system_folder,
                              const std::string& cache = "/etc/ld.so.cache");

// The files the loader's cache names for the library `name`, in the
// cache's order; none when the file is no cache the loader would read.
std::vector<std::string> cached_library_paths(const std::string& cache, const std::string& name);

}  // namespace ui
