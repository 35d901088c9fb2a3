// Where the player's brochure comes from: the pack appended to the program's
// own file, or else the pack of the same name beside it (InfoFile.pack
// beside InfoFile, or InfoFile.exe on Windows). Nowhere else: never from
// the current folder, argv[0] or the environment.
#pragma once

#include "brochure/pack_file.h"

namespace app {

// Opens the program's pack into `file` and returns it. Throws ui::Exception
// with the one-line reason when there is none, or it is damaged.
const brochure::pack::Pack& open_program_pack(brochure::pack::PackFile& file);

}  // namespace app
