# Installing like any other desktop program, and the Debian package built
# from the same rules.
#
#   <prefix>/bin/InfoFile                     a link to the program in its private folder
#   <prefix>/<libdir>/infofile/InfoFile        the program
#   <prefix>/<libdir>/infofile/libfmod.so      private: nothing else links it
#   <prefix>/<libdir>/infofile/invkp3.it       where the library looks for music
#   <prefix>/share/applications/infofile.desktop
#   <prefix>/share/icons/hicolor/{32x32,256x256}/apps/infofile.png
#   <prefix>/share/metainfo/example.kelvoraparty.InfoFile.metainfo.xml   for software centres
#   <prefix>/share/man/man1/InfoFile.1.gz
#   <prefix>/share/doc/infofile/{copyright,changelog.gz}
#
# Every path is relative to the prefix, so the same tree works wherever it is
# installed (`cmake --install --prefix`, the package's /usr, a staging folder).

# The layout below is the Linux desktop's (ELF RUNPATH, freedesktop menus,
# Debian packages).
if(NOT TARGET InfoFile OR NOT TARGET fmod OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

include(GNUInstallDirs)

set(INFOFILE_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/infofile)

# The program loads libfmod.so by its bare name, so the dynamic loader's
# search is all that finds it, and RUNPATH is exactly $ORIGIN: beside the
# program, never the current folder. Installed, the program therefore lives
# beside its library in the private folder, and bin/ holds a link to it
# ($ORIGIN follows the link to the real file).
install(TARGETS InfoFile RUNTIME DESTINATION ${INFOFILE_PRIVATE_LIBDIR})
file(RELATIVE_PATH infofile_program_from_bin
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/infofile/InfoFile)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(REMOVE \"\${bin}/InfoFile\")
  file(CREATE_LINK \"${infofile_program_from_bin}\" \"\${bin}/InfoFile\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/InfoFile -> ${infofile_program_from_bin}\")
")
install(TARGETS fmod LIBRARY DESTINATION ${INFOFILE_PRIVATE_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/invkp3.it DESTINATION ${INFOFILE_PRIVATE_LIBDIR})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/infofile.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/infofile.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES ${PROJECT_SOURCE_DIR}/assets/infofile-256.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
  RENAME infofile.png)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/example.kelvoraparty.InfoFile.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants the manual page and the changelog compressed, and byte for
# byte the same on every build (-n: no name or time stamp inside).
find_program(GZIP_PROGRAM gzip REQUIRED)
mark_as_advanced(GZIP_PROGRAM)
set(infofile_gzipped)
foreach(file InfoFile.1 changelog)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${file}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/${file} ${PROJECT_BINARY_DIR}/packaging/${file}
    COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/packaging/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${file}
    VERBATIM)
  list(APPEND infofile_gzipped ${PROJECT_BINARY_DIR}/packaging/${file}.gz)
endforeach()
add_custom_target(infofile_packaging_docs ALL DEPENDS ${infofile_gzipped})
install(FILES ${PROJECT_BINARY_DIR}/packaging/InfoFile.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Under the package's name, where Debian looks for it (not GNUInstallDirs'
# DOCDIR, which takes the project's capitalised name).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/infofile)

# --- Debian package (cpack -G DEB) ------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME infofile)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "InfoFile developers")
set(CPACK_PACKAGE_CONTACT "InfoFile developers <dev@infofile.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "brochure of the Kelvora Party 3, with its own music")
# Kept under 80 columns a line, as Debian shows it unwrapped.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "InfoFile shows everything about the Kelvora Party 3 in one small window:"
  "the programme, the competitions and their rules, what to bring and how"
  "to get there. A tracker module of our own plays while it is open."
  ""
  "It needs a graphical desktop session (X11 or Wayland) and, for the"
  "music, a working sound output.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads what the program and its library link and names the
# packages at the versions they need; the fonts are files fontconfig finds
# at run time, which no scan of the binaries sees, and so is the JPEG
# decoder, loaded only while the background is decoded (its shlibs line
# names that package and version). The ~ makes Debian's "8.0~repack" count
# as 8.0 (it sorts before plain 8.0).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjpeg62-turbo (>= 1:2.1.5), fonts-wine (>= 8.0~), fonts-dejavu-core (>= 2.37)")

include(CPack)
