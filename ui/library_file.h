// Finding and vetting the libraries the program loads at run time (the
// sound library, the JPEG decoder) before the dynamic loader sees them.
#pragma once

#include <string>

namespace ui {

// The folder holding the running program's own file, ending in a
// separator, as the system reports it (never from argv[0], which whoever
// starts the program may set to anything); empty when it cannot be found.
std::string program_folder();

// Why the file at `path` cannot be handed to the dynamic loader, or an empty
// string when it can. The loader maps a library's segments as its headers
// describe them and touches them at once; a file shorter than its headers
// say (a cut-off download, a full disk) then ends the process with SIGBUS
// inside the loader, where nothing can catch it. So the file must be a
// regular file holding an ELF shared object of this program's own class,
// byte order and machine, whose program headers and loadable segments all
// lie inside the file.
std::string check_library_file(const std::string& path);

// The file the dynamic loader would open for the bare library name `name`,
// looked for as the loader looks for it: each folder of LD_LIBRARY_PATH
// (unless the process runs with raised privileges; an empty entry is the
// current folder), then the program's own folder (its RUNPATH), then
// `system_folder`. A file built for another kind of machine is passed
// over, as the loader passes it over; empty when no folder holds one.
std::string find_library_file(const std::string& name, const std::string& system_folder);

}  // namespace ui
