# embed_files(<target> <symbol-prefix> <file>...)
# Turns files into a generated C++ source holding their bytes, with a lookup
# by base name, and adds it to <target>. Lets the program carry its resource
# and pictures inside itself, as a desktop program's resources are.
function(embed_files target prefix)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${prefix}_embedded.cpp)
  # A list would be split into separate arguments on the way to the script.
  string(REPLACE ";" "|" files "${ARGN}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DPREFIX=${prefix} "-DFILES=${files}"
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedScript.cmake
    DEPENDS ${ARGN} ${CMAKE_SOURCE_DIR}/cmake/EmbedScript.cmake
    COMMENT "Embedding ${prefix} files"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
