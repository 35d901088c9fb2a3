# The brochure the program is built with: one folder holding everything the
# window shows (see docs/BROCHURE.md).
#
#   cmake -DINFOFILE_BROCHURE=<folder>    default: brochures/kelvora-party-3
#
# Read here: the manifest's names for the packages and the file names the
# build copies. The rest (texts, pages, colours, pictures) goes through the
# brochure tool, which checks the folder and builds the window's resource
# (window/CMakeLists.txt).
set(INFOFILE_BROCHURE "${PROJECT_SOURCE_DIR}/brochures/kelvora-party-3" CACHE PATH "The brochure folder to build")
get_filename_component(INFOFILE_BROCHURE_DIR "${INFOFILE_BROCHURE}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
set(manifest "${INFOFILE_BROCHURE_DIR}/brochure.json")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "INFOFILE_BROCHURE: no brochure.json in ${INFOFILE_BROCHURE_DIR}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manifest}")
# The brochure tool's limit for a manifest, checked before reading it.
file(SIZE "${manifest}" manifest_size)
if(manifest_size GREATER 65536)
  message(FATAL_ERROR "${manifest}: ${manifest_size} bytes, more than the 65536 a manifest may have")
endif()
file(READ "${manifest}" manifest_text)

# A missing or malformed entry is the brochure tool's to explain, with its
# line and column; here it only must not stop the configuration.
function(infofile_manifest_entry var)
  string(JSON value ERROR_VARIABLE error GET "${manifest_text}" ${ARGN})
  if(error)
    set(value "")
  endif()
  set(${var} "${value}" PARENT_SCOPE)
endfunction()
foreach(entry id name version title web_address summary description music package desktop_id maintainer copyright licence)
  string(TOUPPER ${entry} upper)
  infofile_manifest_entry(INFOFILE_BROCHURE_${upper} ${entry})
endforeach()
foreach(picture background buttons credits icon icon_large link)
  string(TOUPPER ${picture} upper)
  infofile_manifest_entry(INFOFILE_BROCHURE_PICTURE_${upper} pictures ${picture})
endforeach()
# The music's name goes into a C string and, with the pictures', into
# build rules: a name that is not plain, or a file that lies outside the
# folder, stops the configuration here. The brochure tool's check says the
# same at the manifest's line and column.
set(plain_part "[A-Za-z0-9_-][A-Za-z0-9._-]*")
function(infofile_brochure_file_inside entry name folders)
  if(name STREQUAL "")
    return()
  endif()
  if(folders)
    set(pattern "^${plain_part}(/${plain_part})*$")
  else()
    set(pattern "^${plain_part}$")
  endif()
  if(NOT "${name}" MATCHES "${pattern}")
    message(FATAL_ERROR "${manifest}: ${entry} is not a plain name inside the brochure's folder "
                        "(letters, digits, '-', '_' and '.'); `infofile-brochure check` says where")
  endif()
  file(REAL_PATH "${INFOFILE_BROCHURE_DIR}" real_dir)
  file(REAL_PATH "${INFOFILE_BROCHURE_DIR}/${name}" real_file)
  string(LENGTH "${real_dir}/" prefix_length)
  string(SUBSTRING "${real_file}" 0 ${prefix_length} prefix)
  if(NOT prefix STREQUAL "${real_dir}/")
    message(FATAL_ERROR "${manifest}: ${entry} '${name}' leads outside the brochure's folder")
  endif()
endfunction()
infofile_brochure_file_inside("\"music\"" "${INFOFILE_BROCHURE_MUSIC}" OFF)
foreach(picture background buttons credits icon icon_large link)
  string(TOUPPER ${picture} upper)
  infofile_brochure_file_inside("picture \"${picture}\"" "${INFOFILE_BROCHURE_PICTURE_${upper}}" ON)
endforeach()
if(NOT INFOFILE_BROCHURE_MUSIC)
  set(INFOFILE_BROCHURE_MUSIC invkp3.it)
endif()
if(NOT INFOFILE_BROCHURE_PACKAGE)
  set(INFOFILE_BROCHURE_PACKAGE infofile)
endif()
message(STATUS "Brochure: ${INFOFILE_BROCHURE_NAME} (${INFOFILE_BROCHURE_ID}) from ${INFOFILE_BROCHURE_DIR}")

# Where the build puts what it makes of the brochure.
set(INFOFILE_BROCHURE_OUT "${PROJECT_BINARY_DIR}/brochure")
set(INFOFILE_BROCHURE_DRAWN "${INFOFILE_BROCHURE_OUT}/drawn")
file(MAKE_DIRECTORY "${INFOFILE_BROCHURE_DRAWN}")

# A picture from the brochure's folder, or the art tool's where the manifest
# names none.
function(infofile_brochure_picture var kind)
  string(TOUPPER ${kind} upper)
  if(INFOFILE_BROCHURE_PICTURE_${upper})
    set(${var} "${INFOFILE_BROCHURE_DIR}/${INFOFILE_BROCHURE_PICTURE_${upper}}" PARENT_SCOPE)
  else()
    set(${var} "${INFOFILE_BROCHURE_DRAWN}/${kind}.png" PARENT_SCOPE)
  endif()
endfunction()

# The brochure tool runs on the build machine. A cross-build (Windows) needs
# one built for the build machine: given as INFOFILE_BROCHURE_TOOL, or built
# here from this source tree with the build machine's own compiler.
set(INFOFILE_BROCHURE_TOOL "" CACHE FILEPATH "infofile-brochure for the build machine (cross-builds only)")
set(INFOFILE_ART_TOOL "" CACHE FILEPATH "make_art for the build machine (cross-builds only, with INFOFILE_BROCHURE_TOOL)")
if(CMAKE_CROSSCOMPILING)
  if(INFOFILE_BROCHURE_TOOL)
    set(INFOFILE_BROCHURE_TOOL_COMMAND "${INFOFILE_BROCHURE_TOOL}")
    set(INFOFILE_BROCHURE_TOOL_DEPENDS "${INFOFILE_BROCHURE_TOOL}")
    set(INFOFILE_ART_TOOL_COMMAND "${INFOFILE_ART_TOOL}")
    set(INFOFILE_ART_TOOL_DEPENDS "${INFOFILE_ART_TOOL}")
  else()
    include(ExternalProject)
    set(host_tools "${PROJECT_BINARY_DIR}/host-tools")
    # The cross-build's pkg-config settings would find the Windows
    # libraries: the build machine's own configuration is used instead.
    ExternalProject_Add(infofile_host_tools
      SOURCE_DIR "${PROJECT_SOURCE_DIR}"
      BINARY_DIR "${host_tools}"
      CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_PATH
                        ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -DCMAKE_BUILD_TYPE=Release
                        -DINFOFILE_TESTS=OFF -DINFOFILE_BENCH=OFF "-DINFOFILE_BROCHURE=${INFOFILE_BROCHURE_DIR}"
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target infofile-brochure make_art
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS "${host_tools}/bin/infofile-brochure" "${host_tools}/bin/make_art")
    set(INFOFILE_BROCHURE_TOOL_COMMAND "${host_tools}/bin/infofile-brochure")
    set(INFOFILE_BROCHURE_TOOL_DEPENDS infofile_host_tools)
    set(INFOFILE_ART_TOOL_COMMAND "${host_tools}/bin/make_art")
    set(INFOFILE_ART_TOOL_DEPENDS infofile_host_tools)
  endif()
else()
  set(INFOFILE_BROCHURE_TOOL_COMMAND $<TARGET_FILE:infofile-brochure>)
  set(INFOFILE_BROCHURE_TOOL_DEPENDS infofile-brochure)
  set(INFOFILE_ART_TOOL_COMMAND $<TARGET_FILE:make_art>)
  set(INFOFILE_ART_TOOL_DEPENDS make_art)
endif()

# The manifest's names for scripts that package the build (the Windows
# folder and installer): `source <build>/brochure/brochure.env`.
set(brochure_env "")
foreach(entry ID NAME VERSION MUSIC PACKAGE DESKTOP_ID SUMMARY MAINTAINER COPYRIGHT LICENCE)
  string(REPLACE "'" "'\\''" value "${INFOFILE_BROCHURE_${entry}}")
  string(APPEND brochure_env "INFOFILE_BROCHURE_${entry}='${value}'\n")
endforeach()
string(APPEND brochure_env "INFOFILE_BROCHURE_DIR='${INFOFILE_BROCHURE_DIR}'\n")
file(WRITE "${INFOFILE_BROCHURE_OUT}/brochure.env" "${brochure_env}")
