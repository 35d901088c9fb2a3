// The Windows targets of `infofile-brochure export`, 64- and 32-bit: a
// folder that runs as it is on Windows, and its installer beside it.
//
//   <name>.exe        the party's name (InfoFile.exe for the default
//                     brochure's package): the player with its icon and version
//                     information written in (pe_resources.h) and the
//                     brochure's pack appended
//   fmod.dll, <music> the sound library and the brochure's music
//   *.dll, faces      what the player loads that Windows lacks, as the kit has them
//   LICENSE.txt, THIRD-PARTY-NOTICES.txt
//   OUT/<id>-windows-x64-setup.exe (beside the folder): its installer,
//                     made by makensis from the kit's installer.nsi
//
// The players come from the kit: <kit>/windows-x64/ and <kit>/windows-x86/
// (tools/brochure/export.h), each holding infofile-player.exe, what goes
// beside it and installer.nsi, as scripts/build-windows.sh leaves them.
#pragma once

#include "tools/brochure/export.h"

namespace brochure {

void write_windows_x64(const ExportInput& in, const std::filesystem::path& folder);
void write_windows_x86(const ExportInput& in, const std::filesystem::path& folder);
void finish_windows_x64(const ExportInput& in, const std::filesystem::path& out, const std::string& folder_name);
void finish_windows_x86(const ExportInput& in, const std::filesystem::path& out, const std::string& folder_name);

}  // namespace brochure
