# Cross-building for Windows with Debian's MinGW-w64 compilers.
#   -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake
#   -DINFOFILE_WINDOWS_ARCH=x86_64|i686
#   -DINFOFILE_WINDOWS_PREFIX=<folder with the cross-built libraries>
# scripts/build-windows.sh builds the libraries and passes both.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES INFOFILE_WINDOWS_ARCH INFOFILE_WINDOWS_PREFIX)
if(NOT INFOFILE_WINDOWS_ARCH)
  set(INFOFILE_WINDOWS_ARCH x86_64)
endif()
set(host ${INFOFILE_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${INFOFILE_WINDOWS_ARCH})
# The -posix variants: the -win32 ones have no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${host}-g++-posix)
set(CMAKE_RC_COMPILER ${host}-windres)
set(CMAKE_OBJDUMP ${host}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${host} ${INFOFILE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Only the cross-built libraries, never the machine's own; --static because
# everything but SDL2 is a static archive whose dependencies must come along.
set(ENV{PKG_CONFIG_LIBDIR} "${INFOFILE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${host}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

# Header-only, the same on every platform: take Debian's.
set(nlohmann_json_DIR /usr/share/cmake/nlohmann_json CACHE PATH "")

# Tests run under Wine; CTest finds them when it runs, not at build time.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/lib/wine-test.sh)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
