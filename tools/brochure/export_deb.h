// The linux-deb target of `infofile-brochure export`: the brochure as a
// Debian package, OUT/<id>-linux-deb/<package>_<version>_amd64.deb, made
// by copying the kit's player and writing the packaging templates
// (packaging/*.in, carried inside the tool) from the manifest; dpkg-deb
// puts it together. Everything it installs is under the manifest's
// package name, so two brochures' packages install side by side:
//
//   /usr/bin/<package>                                  a link to the program
//   /usr/lib/x86_64-linux-gnu/<package>/                the program with its pack,
//                                                        libfmod.so, the music
//   /usr/share/applications/<desktop_id>.desktop, /usr/share/metainfo/<desktop_id>.metainfo.xml
//   /usr/share/icons/hicolor/{32x32,256x256}/apps/<package>.png
//   /usr/share/man/man1/<package>.1.gz
//   /usr/share/doc/<package>/{copyright,changelog.gz}
//
// It depends on Debian's SDL2, libopenmpt, FreeType, libpng, libjpeg and
// faces (the kit's runtime-linux-x64/debian-depends, named at its build)
// rather than carrying them as the folder does.
#pragma once

#include "tools/brochure/export.h"

namespace brochure {

void write_linux_deb(const ExportInput& in, const std::filesystem::path& folder);

}  // namespace brochure
