#!/usr/bin/env bash
# Builds the web module, infofile.wasm: the widget layer and the brochure
# window compiled for the browser (wasm32-wasi, Debian's clang-19), with
# FreeType from Debian's source (web-deps.sh, cached).
#   web-module.sh OUT.wasm OBJDIR
# The FreeType build is kept in INFOFILE_WEB_CACHE (default
# /var/cache/infofile-web, or ~/.cache/infofile-web for a user other than
# root), keyed by its Debian source version and its recipe.
set -euo pipefail
out=$1 objdir=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" -eq 0 ]; then default_cache=/var/cache/infofile-web
else default_cache=${XDG_CACHE_HOME:-$HOME/.cache}/infofile-web; fi
cache=${INFOFILE_WEB_CACHE:-$default_cache}
srcdir=$cache/src
mkdir -p "$srcdir"
if ! ls "$srcdir"/freetype_*.dsc >/dev/null 2>&1; then
  # The Windows build may have fetched it already.
  if ls /var/cache/infofile-windows/src/freetype_*.dsc >/dev/null 2>&1; then
    cp /var/cache/infofile-windows/src/freetype_* "$srcdir/"
  else
    (cd "$srcdir" && apt-get source --download-only freetype/bookworm >"$srcdir/apt-source.log" 2>&1) || {
      cat "$srcdir/apt-source.log" >&2
      echo "web-module.sh: apt-get source needs a deb-src entry (scripts/install-deps.sh adds one)" >&2
      exit 1
    }
  fi
fi
key=$( { (cd "$srcdir" && ls ./freetype_*.dsc); clang-19 --version | head -n 1
         sha256sum "$repo/scripts/lib/web-deps.sh" "$repo/ui/web/sysinclude/setjmp.h"; } | sha256sum | cut -c1-16)
ft=$cache/$key
if [ ! -f "$ft/.complete" ]; then
  rm -rf "$ft"
  bash "$repo/scripts/lib/web-deps.sh" "$srcdir" "$ft"
  touch "$ft/.complete"
fi

mkdir -p "$objdir" "$(dirname "$out")"
common=(--target=wasm32-wasi -O2 -isystem "$repo/ui/web/sysinclude" -I"$repo" -I"$ft/include")
cxx=(clang++-19 "${common[@]}" -std=c++20 -fexceptions -DNDEBUG -DJSON_HAS_FILESYSTEM=0 -DJSON_HAS_EXPERIMENTAL_FILESYSTEM=0)
objs=()
for src in ui/control.cpp ui/flat.cpp ui/font.cpp ui/form.cpp ui/pixel_buffer.cpp ui/resource.cpp ui/run_picture.cpp \
           ui/stdctrls.cpp ui/surface.cpp window/UnitInfoFile.cpp \
           ui/web/web_main.cpp ui/web/web_codec.cpp ui/web/web_font_files.cpp ui/web/runtime.cpp ui/web/ft_memory_stream.c; do
  o=$objdir/$(echo "$src" | tr '/' '_').o
  objs+=("$o")
  # Built again only when the source or a header of ours is newer.
  if [ -f "$o" ] && [ "$o" -nt "$repo/$src" ] && [ -z "$(find "$repo/ui" "$repo/window" -newer "$o" -name '*.h' -print -quit)" ]; then continue; fi
  case $src in
    *.c) clang-19 "${common[@]}" -c "$repo/$src" -o "$o" ;;
    *) "${cxx[@]}" -c "$repo/$src" -o "$o" ;;
  esac
done
clang++-19 "${common[@]}" -mexec-model=reactor -Wl,--strip-all -Wl,--gc-sections \
  -o "$out.part" "${objs[@]}" "$ft"/obj/*.o
mv "$out.part" "$out"

# What the web folder ships of others' work, with their licences: the
# export copies this beside the page.
notices=$(dirname "$out")/THIRD-PARTY-NOTICES.txt
{
  echo "The brochure's web page runs InfoFile's window, built for the browser."
  echo "InfoFile is under the MIT licence:"
  echo
  cat "$repo/LICENSE"
  echo
  echo "It is built with the following, each under its own licence."
  echo
  echo "=== FreeType $(cd "$srcdir" && ls freetype_*.dsc | sed 's/^freetype_//; s/\.dsc$//') (Debian's source), under the FreeType License"
  echo "Portions of this software are copyright (c) The FreeType Project (www.freetype.org). All rights reserved."
  echo
  cat "$ft/FTL.TXT"
  for pkg in libc++-19-dev-wasm32 libc++abi-19-dev-wasm32 wasi-libc nlohmann-json3-dev fonts-wine fonts-dejavu-core; do
    [ -f "/usr/share/doc/$pkg/copyright" ] || continue
    echo
    echo "=== $pkg $(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null) (Debian), its copyright file"
    echo
    cat "/usr/share/doc/$pkg/copyright"
  done
} > "$notices.part"
mv "$notices.part" "$notices"
