#!/usr/bin/env bash
# Cross-builds the Windows libraries InfoFile needs from Debian's own sources.
# Usage: windows-deps.sh SRCDIR ARCH PREFIX   (ARCH: x86_64 or i686)
# The caller caches PREFIX keyed by the source versions and a hash of this
# file, so any change here rebuilds the libraries.
set -euo pipefail
src=$1 arch=$2 prefix=$3
host=$arch-w64-mingw32
jobs=$(nproc)
work=$(mktemp -d "${TMPDIR:-/tmp}/infofile-deps-$arch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$prefix"

# The -posix compilers have std::thread and std::mutex; the plain names may
# point at the -win32 variant, which does not.
export CC=$host-gcc-posix CXX=$host-g++-posix
export AR=$host-ar RANLIB=$host-ranlib STRIP=$host-strip RC=$host-windres
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
export CFLAGS="-O2" CXXFLAGS="-O2"

toolchain=$work/toolchain.cmake
cat >"$toolchain" <<TC
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR $arch)
set(CMAKE_C_COMPILER $CC)
set(CMAKE_CXX_COMPILER $CXX)
set(CMAKE_RC_COMPILER $RC)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
TC

unpack() {  # unpack NAME -> prints the unpacked folder
  local dsc
  dsc=$(ls "$src"/"$1"_*.dsc | head -n 1)
  (cd "$work" && dpkg-source --no-check -x "$dsc" "$1" >/dev/null)
  echo "$work/$1"
}

cmake_build() {  # cmake_build SOURCE NAME ARGS...
  local s=$1 n=$2; shift 2
  cmake -S "$s" -B "$work/build-$n" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$work/$n.log" 2>&1 || { tail -n 40 "$work/$n.log"; return 1; }
  cmake --build "$work/build-$n" -j"$jobs" >>"$work/$n.log" 2>&1 || { tail -n 40 "$work/$n.log"; return 1; }
  cmake --install "$work/build-$n" >>"$work/$n.log" 2>&1
}

t0=$SECONDS
echo "[$arch] zlib: Debian's libz-mingw-w64-dev"
# libpng and FreeType find zlib in the MinGW sysroot; nothing to build.

echo "[$arch] libpng"
d=$(unpack libpng1.6)
cmake_build "$d" libpng -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF

echo "[$arch] FreeType"
d=$(unpack freetype)
cmake_build "$d" freetype -DBUILD_SHARED_LIBS=OFF \
  -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_ZLIB=OFF -DFT_REQUIRE_ZLIB=ON

echo "[$arch] libjpeg-turbo"
d=$(unpack libjpeg-turbo)
cmake_build "$d" libjpeg -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
  -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF

echo "[$arch] SDL2 (DLL)"
d=$(unpack libsdl2)
cmake_build "$d" sdl2 -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF

echo "[$arch] libopenmpt (static, no optional dependencies)"
d=$(unpack libopenmpt)
(
  cd "$d"
  ./configure --host="$host" --prefix="$prefix" --disable-shared --enable-static \
    --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
    --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
    --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sndfile \
    --without-flac >"$work/openmpt.log" 2>&1 || { tail -n 40 "$work/openmpt.log"; exit 1; }
  make -j"$jobs" >>"$work/openmpt.log" 2>&1 || { tail -n 40 "$work/openmpt.log"; exit 1; }
  make install >>"$work/openmpt.log" 2>&1
)

echo "[$arch] GoogleTest"
cmake_build /usr/src/googletest googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF

echo "[$arch] libraries built in $((SECONDS - t0)) s"
