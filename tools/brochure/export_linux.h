// The Linux x86-64 target of `infofile-brochure export`: a folder that runs
// as it is on a desktop without SDL2, libopenmpt, FreeType, libpng, libjpeg
// or the window's faces installed, and its .tar.gz.
//
//   <id>                 starts the program with the libraries and faces beside it
//   lib/InfoFile         the player with the brochure's pack appended
//   lib/libfmod.so       the sound library, lib/<music> the music
//   lib/*.so*            the libraries it carries (runtime-linux-x64/ in the kit)
//   fonts/               the two faces and the fontconfig file naming them
//   LICENSE, notices/    the program's licence, each carried package's copyright
#pragma once

#include "tools/brochure/export.h"

namespace brochure {

void write_linux_x64(const ExportInput& in, const std::filesystem::path& folder);
void finish_linux_x64(const ExportInput& in, const std::filesystem::path& out, const std::string& folder_name);

}  // namespace brochure
