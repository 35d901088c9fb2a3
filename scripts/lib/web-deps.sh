#!/usr/bin/env bash
# Builds FreeType for the web module (wasm32-wasi, clang-19) from Debian's
# source with Debian's patches, so the browser draws the window's text with
# the same renderer, version and options as the program.
#   web-deps.sh SRCDIR OUT
# SRCDIR holds freetype_*.dsc and its archives (apt-get source --download-only);
# OUT gets obj/*.o and include/.
# Only the modules the window's faces need: a Windows bitmap face (winfonts)
# and a TrueType one (truetype, sfnt, with the hinters and rasterisers
# Debian's build has). FreeType opens files through FT_Stream_Open, which
# the web module provides itself from memory (ui/web/ft_memory_stream.c),
# so ftsystem.c is left out.
set -euo pipefail
srcdir=$1 out=$2
# wasm32-wasi has no setjmp.h: the web module's own stands in (its comment says why).
sysinclude=$(cd "$(dirname "$0")/../../ui/web/sysinclude" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
tar xf "$srcdir"/freetype_*.orig.tar.xz
tar xf "$srcdir"/freetype_*.debian.tar.xz
cd freetype-*/
while read -r p; do
  case $p in ''|'#'*) continue ;; esac
  # The documentation and demo programs' patches have nothing to patch here.
  grep -q '^+++ [^ ]*/\(ft2docs\|ft2demos\)/' ../debian/patches/"$p" && continue
  patch -p1 -s < ../debian/patches/"$p"
done < ../debian/patches/series
cat > ftmodule.h <<'MOD'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, winfnt_driver_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
MOD
mkdir -p obj
cflags=(--target=wasm32-wasi -O2 -isystem "$sysinclude" -DFT2_BUILD_LIBRARY "-DFT_CONFIG_MODULES_H=<ftmodule.h>" -I. -Iinclude)
for f in src/base/ftbase.c src/base/ftinit.c src/base/ftdebug.c src/base/ftbitmap.c src/base/ftglyph.c \
         src/base/ftsynth.c src/base/ftwinfnt.c src/base/ftmm.c \
         src/truetype/truetype.c src/sfnt/sfnt.c src/winfonts/winfnt.c src/autofit/autofit.c \
         src/pshinter/pshinter.c src/psnames/psnames.c src/smooth/smooth.c src/raster/raster.c src/gzip/ftgzip.c; do
  clang-19 "${cflags[@]}" -c "$f" -o "obj/$(basename "$f" .c).o"
done
# Kept as objects: Debian's clang-19 comes without an archiver for wasm.
mkdir -p "$out/obj" "$out/include"
cp obj/*.o "$out/obj/"
cp -r include/. "$out/include/"
cp LICENSE.TXT docs/FTL.TXT "$out/" 2>/dev/null || true
