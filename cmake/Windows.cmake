# Windows builds (cross-built with cmake/windows-toolchain.cmake): what the
# MinGW toolchain needs beyond the common settings.

# nlohmann-json is header-only: Debian's headers serve every target, but its
# CMake package would put the whole of /usr/include on the cross compiler's
# path, so offer only its own folder.
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(json_headers ${CMAKE_BINARY_DIR}/windows-json-include)
  file(MAKE_DIRECTORY ${json_headers})
  file(CREATE_LINK /usr/include/nlohmann ${json_headers}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${json_headers})
  set(nlohmann_json_FOUND TRUE)
endif()

# <windows.h> without min/max macros (they break std::min) and without the
# rarely used parts, for every file that includes it.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)

# The program folder carries no C++ runtime DLLs of its own.
add_link_options(-static-libgcc -static-libstdc++)

# SDL's pkg-config flags make every program a GUI program whose main() is
# renamed for SDL's own WinMain. Only InfoFile is a GUI program
# (WIN32_EXECUTABLE); the tests are console programs; and main() stays ours
# (MinGW's start-up calls it for GUI programs too), so SDL2main is not needed.
function(infofile_plain_sdl_target target)
  foreach(property INTERFACE_LINK_LIBRARIES INTERFACE_LINK_OPTIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(values ${target} ${property})
    if(values)
      list(FILTER values EXCLUDE REGEX "(^-mwindows$|SDL2main|^-lmingw32$|libmingw32|main=SDL_main)")
      set_target_properties(${target} PROPERTIES ${property} "${values}")
    endif()
  endforeach()
endfunction()

# Programs and tests run from the build tree's bin folder under Wine: give
# them the DLLs they need beside them, as in the folders that ship.
set(mingw_root /usr/${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
foreach(dll ${INFOFILE_WINDOWS_PREFIX}/bin/SDL2.dll ${mingw_root}/lib/zlib1.dll ${mingw_root}/lib/libwinpthread-1.dll)
  if(EXISTS ${dll})
    file(COPY ${dll} DESTINATION ${CMAKE_BINARY_DIR}/bin)
  endif()
endforeach()
