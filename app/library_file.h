// Finding and vetting the sound library before the dynamic loader sees it.
#pragma once

#include <string>

namespace app {

// The folder holding the running program's own file, ending in a
// separator, as the system reports it (never from argv[0], which whoever
// starts the program may set to anything); empty when it cannot be found.
std::string ProgramFolder();

// Why the file at `path` cannot be handed to the dynamic loader, or an empty
// string when it can. The loader maps a library's segments as its headers
// describe them and touches them at once; a file shorter than its headers
// say (a cut-off download, a full disk) then ends the process with SIGBUS
// inside the loader, where nothing can catch it. So the file must be a
// regular file holding an ELF shared object of this program's own class,
// byte order and machine, whose program headers and loadable segments all
// lie inside the file.
std::string CheckLibraryFile(const std::string& path);

}  // namespace app
