# Installing like any other desktop program, and the Debian package built
# from the same rules. Names and descriptions are the brochure's
# (cmake/Brochure.cmake): <package> and <desktop-id> below come from its
# manifest.
#
#   <prefix>/bin/InfoFile                     a link to the program in its private folder
#   <prefix>/<libdir>/<package>/InfoFile        the program
#   <prefix>/<libdir>/<package>/libfmod.so      private: nothing else links it
#   <prefix>/<libdir>/<package>/<music>         where the library looks for music
#   <prefix>/share/applications/<desktop-id>.desktop
#   <prefix>/share/icons/hicolor/{32x32,256x256}/apps/<package>.png
#   <prefix>/share/metainfo/<desktop-id>.metainfo.xml   for software centres
#   <prefix>/share/man/man1/InfoFile.1.gz
#   <prefix>/share/doc/<package>/{copyright,changelog.gz}
#
# Every path is relative to the prefix, so the same tree works wherever it is
# installed (`cmake --install --prefix`, the package's /usr, a staging folder).

# The layout below is the Linux desktop's (ELF RUNPATH, freedesktop menus,
# Debian packages).
if(NOT TARGET InfoFile OR NOT TARGET fmod OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

include(GNUInstallDirs)

set(INFOFILE_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${INFOFILE_BROCHURE_PACKAGE})

# The program loads libfmod.so by its bare name, so the dynamic loader's
# search is all that finds it, and RUNPATH is exactly $ORIGIN: beside the
# program, never the current folder. Installed, the program therefore lives
# beside its library in the private folder, and bin/ holds a link to it
# ($ORIGIN follows the link to the real file).
install(TARGETS InfoFile RUNTIME DESTINATION ${INFOFILE_PRIVATE_LIBDIR})
# Stripping (the package strips what it installs) drops what follows the
# program's last section, its brochure pack: the pack goes on again after.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${INFOFILE_PRIVATE_LIBDIR}/InfoFile\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -E cat \"\${program}\" \"${INFOFILE_BROCHURE_PACK}\"
                    OUTPUT_FILE \"\${program}.part\" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"cannot append the brochure to \${program}\")
    endif()
    file(CHMOD \"\${program}.part\" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(RENAME \"\${program}.part\" \"\${program}\")
  endif()
")
file(RELATIVE_PATH infofile_program_from_bin
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/${INFOFILE_BROCHURE_PACKAGE}/InfoFile)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(REMOVE \"\${bin}/InfoFile\")
  file(CREATE_LINK \"${infofile_program_from_bin}\" \"\${bin}/InfoFile\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/InfoFile -> ${infofile_program_from_bin}\")
")
install(TARGETS fmod LIBRARY DESTINATION ${INFOFILE_PRIVATE_LIBDIR})
install(FILES ${INFOFILE_BROCHURE_DIR}/${INFOFILE_BROCHURE_MUSIC} DESTINATION ${INFOFILE_PRIVATE_LIBDIR})

# The menu entry and the software centres' description, from the manifest.
function(infofile_xml_text var text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
set(homepage "${INFOFILE_BROCHURE_WEB_ADDRESS}")
if(NOT homepage MATCHES "://")
  set(homepage "https://${homepage}")
endif()
if(NOT homepage MATCHES "://[^/]+/")
  string(APPEND homepage "/")
endif()
# The command the templates name; `infofile-brochure export` writes the same
# templates for its .deb under the package's own name.
set(INFOFILE_COMMAND InfoFile)
infofile_xml_text(INFOFILE_BROCHURE_NAME_XML "${INFOFILE_BROCHURE_NAME}")
infofile_xml_text(INFOFILE_BROCHURE_SUMMARY_XML "${INFOFILE_BROCHURE_SUMMARY}")
infofile_xml_text(INFOFILE_BROCHURE_DESCRIPTION_XML "${INFOFILE_BROCHURE_DESCRIPTION}")
infofile_xml_text(INFOFILE_BROCHURE_HOMEPAGE_XML "${homepage}")
set(desktop_file ${PROJECT_BINARY_DIR}/packaging/${INFOFILE_BROCHURE_DESKTOP_ID}.desktop)
set(metainfo_file ${PROJECT_BINARY_DIR}/packaging/${INFOFILE_BROCHURE_DESKTOP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/infofile.desktop.in ${desktop_file} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/metainfo.xml.in ${metainfo_file} @ONLY)
install(FILES ${desktop_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${metainfo_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
infofile_brochure_picture(small_icon icon)
infofile_brochure_picture(large_icon icon_large)
install(FILES ${small_icon}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
  RENAME ${INFOFILE_BROCHURE_PACKAGE}.png)
install(FILES ${large_icon}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
  RENAME ${INFOFILE_BROCHURE_PACKAGE}.png)

# Debian wants the manual page and the changelog compressed, and byte for
# byte the same on every build (-n: no name or time stamp inside).
find_program(GZIP_PROGRAM gzip REQUIRED)
mark_as_advanced(GZIP_PROGRAM)
set(infofile_gzipped)
# The changelog's entry, the manual page and the copyright file are the
# brochure's: its package, version, name, maker, copyright and licence. The
# program's own licence stays the program's.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog.in @ONLY)
# The manifest's words as troff text: a backslash is troff's escape, and a
# line may not start with a dot or a quote.
function(infofile_troff_text var text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
infofile_troff_text(INFOFILE_MAN_SUMMARY "${INFOFILE_BROCHURE_SUMMARY}")
infofile_troff_text(INFOFILE_MAN_NAME "${INFOFILE_BROCHURE_NAME}")
infofile_troff_text(INFOFILE_MAN_DESCRIPTION "${INFOFILE_BROCHURE_DESCRIPTION}")
infofile_troff_text(INFOFILE_MAN_WEB_ADDRESS "${homepage}")
infofile_troff_text(INFOFILE_MAN_COPYRIGHT "${INFOFILE_BROCHURE_COPYRIGHT}")
infofile_troff_text(INFOFILE_MAN_LICENCE "${INFOFILE_BROCHURE_LICENCE}")
infofile_troff_text(INFOFILE_MAN_MAINTAINER "${INFOFILE_BROCHURE_MAINTAINER}")
infofile_troff_text(INFOFILE_MAN_PACKAGE "${INFOFILE_BROCHURE_PACKAGE}")
set(INFOFILE_MAN_COMMAND InfoFile)
set(INFOFILE_MAN_TITLE INFOFILE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/InfoFile.1.in ${PROJECT_BINARY_DIR}/packaging/InfoFile.1.in @ONLY)
# The brochure's music lies beside the program; its texts and pictures are
# inside it, which the copyright file's comment says.
set(INFOFILE_COPYRIGHT_CONTENT_FILES "usr/lib/*/${INFOFILE_BROCHURE_PACKAGE}/${INFOFILE_BROCHURE_MUSIC}")
if(INFOFILE_BROCHURE_LICENCE STREQUAL "Expat")
  set(INFOFILE_COPYRIGHT_CONTENT_LICENCE_PARAGRAPH "")
else()
  file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright-licence.in paragraph)
  string(CONFIGURE "${paragraph}" paragraph @ONLY)
  string(STRIP "${paragraph}" paragraph)
  set(INFOFILE_COPYRIGHT_CONTENT_LICENCE_PARAGRAPH "\n${paragraph}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
foreach(file InfoFile.1 changelog)
  set(source ${PROJECT_BINARY_DIR}/packaging/${file}.in)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/packaging/${file}
    COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/packaging/${file}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND infofile_gzipped ${PROJECT_BINARY_DIR}/packaging/${file}.gz)
endforeach()
add_custom_target(infofile_packaging_docs ALL DEPENDS ${infofile_gzipped})
install(FILES ${PROJECT_BINARY_DIR}/packaging/InfoFile.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Under the package's name, where Debian looks for it (not GNUInstallDirs'
# DOCDIR, which takes the project's capitalised name).
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${INFOFILE_BROCHURE_PACKAGE})

# --- Debian package (cpack -G DEB) ------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${INFOFILE_BROCHURE_PACKAGE})
set(CPACK_PACKAGE_VERSION ${INFOFILE_BROCHURE_VERSION})
string(REGEX REPLACE " *<.*" "" maker "${INFOFILE_BROCHURE_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "${maker}")
set(CPACK_PACKAGE_CONTACT "${INFOFILE_BROCHURE_MAINTAINER}")
# Debian's summary starts in lower case and has no full stop.
string(SUBSTRING "${INFOFILE_BROCHURE_SUMMARY}" 0 1 first)
string(SUBSTRING "${INFOFILE_BROCHURE_SUMMARY}" 1 -1 rest)
string(TOLOWER "${first}" first)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${first}${rest}")
# Debian shows the description unwrapped: kept under 80 columns a line.
# (CMake's expressions have no {m,n}: wrapped word by word.)
string(REPLACE " " ";" words "${INFOFILE_BROCHURE_DESCRIPTION}")
set(description "")
set(line "")
foreach(word IN LISTS words)
  string(LENGTH "${line} ${word}" length)
  if(line AND length GREATER 72)
    string(APPEND description "${line}\n")
    set(line "${word}")
  elseif(line)
    string(APPEND line " ${word}")
  else()
    set(line "${word}")
  endif()
endforeach()
string(APPEND description "${line}")
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.in description_end)
string(STRIP "${description_end}" description_end)
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION "${description}" "" "${description_end}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads what the program and its library link and names the
# packages at the versions they need; the fonts are files fontconfig finds
# at run time, which no scan of the binaries sees, and so is the JPEG
# decoder, loaded only while the background is decoded (libjpeg62-turbo at
# its shlibs version, or Ubuntu's libjpeg62: the decoder keeps to the 6b
# interface both share). The fonts' bounds are the oldest
# releases the package is for (Ubuntu 22.04 has fonts-wine 6.0.3); the ~
# makes a "6.0~repack" count as 6.0 (it sorts before plain 6.0). Older
# faces draw the same window: sserife.fon is one file, byte for byte, from
# Wine 5.0.3's package to 10.0's, and DejaVu Sans 2.37 from Debian 11's
# package to Debian 13's renders every page to the same pixels.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# (packaging/depends.in: the exported .deb depends on the same.)
file(READ ${PROJECT_SOURCE_DIR}/packaging/depends.in CPACK_DEBIAN_PACKAGE_DEPENDS)
string(STRIP "${CPACK_DEBIAN_PACKAGE_DEPENDS}" CPACK_DEBIAN_PACKAGE_DEPENDS)

include(CPack)
