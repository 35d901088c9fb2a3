#!/usr/bin/env bash
# Writes LICENSE.txt and THIRD-PARTY-NOTICES.txt into a Windows folder that
# ships, in CRLF line endings for Notepad. The notices are made from what
# the build really used: the Debian sources in the library cache (their
# versions and their own licence files) and the installed Debian packages
# the folder takes files from, so they cannot drift from the build.
# Every file of the folder is named on one entry's "In this folder:" line; the
# Windows tests check that nothing ships without one.
#   windows-notices.sh SRCDIR HOST VERSION FOLDER MUSIC
#     SRCDIR   the cached Debian sources (*.dsc and their tarballs)
#     HOST     x86_64-w64-mingw32 or i686-w64-mingw32
#     VERSION  InfoFile's version
#     FOLDER   the folder to write into
#     MUSIC    the brochure's music file in it
set -euo pipefail
src=$1 host=$2 version=$3 folder=$4 music=$5
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-notices.XXXXXX")
trap 'rm -rf "$work"' EXIT

die() { echo "windows-notices: $*" >&2; exit 1; }

# The Debian version of a cached source, from its .dsc file name.
source_version() {
    local dsc
    dsc=$(ls "$src"/"$1"_*.dsc 2>/dev/null | head -n 1) || true
    [ -n "$dsc" ] || die "no Debian source of $1 in $src"
    basename "$dsc" .dsc | sed "s/^$1_//"
}
# The upstream version: the Debian one without its epoch, revision and repack tag.
upstream_version() { source_version "$1" | sed -E 's/^[0-9]+://; s/-[^-]*$//; s/\+dfsg.*$//'; }

# One file of a source's upstream tarball, by its path inside the tarball's top folder.
from_source() {  # NAME PATH
    local tarball
    tarball=$(ls "$src"/"$1"_*.orig.tar.* 2>/dev/null | grep -v -e '\.asc$' -e '\.orig-' | head -n 1) || true
    [ -n "$tarball" ] || die "no upstream tarball of $1 in $src"
    tar -xOf "$tarball" --wildcards "*/$2" 2>/dev/null || die "$(basename "$tarball") has no $2"
}

package_version() {
    dpkg-query -W -f='${Version}' "$1" 2>/dev/null || die "the Debian package $1 is not installed"
}

from_file() { [ -r "$1" ] || die "cannot read $1"; cat "$1"; }

# entry TITLE FILES LICENCE: a heading; the text follows on standard input.
entry() {
    printf '\n%s\n%s\n' "================================================================================" "$1"
    printf 'In this folder: %s\n' "$2"
    printf 'Licence: %s\n' "$3"
    printf '%s\n\n' "--------------------------------------------------------------------------------"
    cat
}

crlf() { sed 's/\r$//; s/$/\r/'; }

wine_version=$(package_version fonts-wine)
{
    cat <<EOF
InfoFile $version for Windows: third-party notices

InfoFile itself (the program, its sound library, its pictures and its
music) is the InfoFile developers' own work, under the MIT licence in
LICENSE.txt. The program and its sound library are built with other
people's work, and this folder carries some of it as it is. Each entry
below names that work, the version that was built or shipped, the files of
this folder it is in, its licence, and the full text its licence asks to
be given with it.
EOF
    entry "InfoFile $version" \
        "InfoFile.exe, fmod.dll, $music, LICENSE.txt, THIRD-PARTY-NOTICES.txt" "MIT" <<EOF
The InfoFile developers' own work: see LICENSE.txt. The program links the
libraries below into InfoFile.exe and fmod.dll; those parts stay under their
own licences.
EOF

    entry "libopenmpt $(upstream_version libopenmpt) (Debian source libopenmpt $(source_version libopenmpt))" \
        "fmod.dll (linked in)" "BSD-3-Clause" < <(from_source libopenmpt LICENSE)

    entry "libjpeg-turbo $(upstream_version libjpeg-turbo) (Debian source libjpeg-turbo $(source_version libjpeg-turbo))" \
        "InfoFile.exe (linked in)" "IJG, BSD-3-Clause and Zlib" < <(
        echo "This software is based in part on the work of the Independent JPEG Group."
        echo
        from_source libjpeg-turbo LICENSE.md
        echo
        from_source libjpeg-turbo README.ijg)

    entry "FreeType $(upstream_version freetype) (Debian source freetype $(source_version freetype))" \
        "InfoFile.exe (linked in)" "FTL (the FreeType Project licence)" < <(
        # The credit line names the year of the version built, from its own header.
        year=$(from_source freetype include/freetype/freetype.h |
               sed -n 's/.*Copyright (C) [0-9]*-\([0-9]\{4\}\).*/\1/p' | head -n 1)
        echo "Portions of this software are copyright (C) $year The FreeType Project"
        echo "(www.freetype.org). All rights reserved."
        echo
        from_source freetype docs/FTL.TXT)

    entry "libpng $(upstream_version libpng1.6) (Debian source libpng1.6 $(source_version libpng1.6))" \
        "InfoFile.exe (linked in)" "libpng-2.0" < <(from_source libpng1.6 LICENSE)

    entry "zlib (Debian package libz-mingw-w64 $(package_version libz-mingw-w64))" \
        "zlib1.dll, InfoFile.exe (linked in through libpng and FreeType)" "Zlib" \
        < <(from_file /usr/share/doc/libz-mingw-w64/copyright)

    entry "SDL $(upstream_version libsdl2) (Debian source libsdl2 $(source_version libsdl2))" \
        "SDL2.dll" "Zlib (SDL); BSD-3-Clause (its HIDAPI and YUV conversion parts)" < <(
        from_source libsdl2 LICENSE.txt
        echo
        echo "SDL2.dll contains HIDAPI, used under its BSD-style licence:"
        echo
        from_source libsdl2 src/hidapi/LICENSE-bsd.txt
        echo
        echo "and the YUV conversion code, under this licence:"
        echo
        from_source libsdl2 src/video/yuv2rgb/LICENSE)

    mingw_package=mingw-w64-${host%%-*}-dev
    mingw_package=${mingw_package/_/-}
    entry "MinGW-w64 runtime (Debian package $mingw_package $(package_version "$mingw_package"))" \
        "libwinpthread-1.dll, and the start-up code linked into InfoFile.exe and fmod.dll" \
        "ZPL-2.1, MIT and others, file by file as below (winpthreads: MIT)" \
        < <(from_file /usr/share/doc/mingw-w64-common/copyright)

    gcc_package=gcc-mingw-w64-base
    entry "GCC runtime libraries, libgcc and libstdc++ (Debian package $gcc_package $(package_version $gcc_package))" \
        "InfoFile.exe and fmod.dll (linked in)" "GPL-3.0-or-later WITH GCC-exception-3.1" < <(
        echo "These runtime libraries are linked into the programs under the GCC Runtime"
        echo "Library Exception, which lets the combined programs be conveyed under terms"
        echo "of our choice. Its text:"
        echo
        sed -n '/^GCC RUNTIME LIBRARY EXCEPTION/,/requirements of the license of GCC\./p' \
            /usr/share/doc/$gcc_package/copyright)

    entry "MS Sans Serif bitmap face from Wine (Debian package fonts-wine $wine_version)" \
        "sserife.fon" "LGPL-2.1-or-later" < <(
        cat <<EOF
sserife.fon is Wine's own font, unchanged. It is free software under the
GNU Lesser General Public License, version 2.1 or later. Its source is part
of Wine's source code, version ${wine_version%%~*}: Debian's source package "wine",
version $wine_version, which Debian's archive keeps with its binary packages,
and the Wine project's own source releases. On request, the InfoFile
developers give a copy of that source for three years from the date this
file was made, for no more than the cost of making the copy.

EOF
        from_file /usr/share/doc/fonts-wine/copyright
        echo
        echo "The text of the GNU Lesser General Public License, version 2.1:"
        echo
        from_file /usr/share/common-licenses/LGPL-2.1)

    entry "DejaVu Sans (Debian package fonts-dejavu-core $(package_version fonts-dejavu-core))" \
        "DejaVuSans.ttf" "Bitstream-Vera and DejaVu terms (public domain changes)" \
        < <(from_file /usr/share/doc/fonts-dejavu-core/copyright)
} | crlf >"$work/notices"

crlf <"$repo/LICENSE" >"$folder/LICENSE.txt"
mv "$work/notices" "$folder/THIRD-PARTY-NOTICES.txt"
