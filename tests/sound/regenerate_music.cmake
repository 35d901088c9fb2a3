# The committed music is exactly what the generator writes.
#   cmake -DGENERATOR=<make_music> -DCOMMITTED=<module> -DOUT=<file> [-DSONG=<name>] -P regenerate_music.cmake
set(song_option)
if(SONG)
  set(song_option --song ${SONG})
endif()
execute_process(COMMAND ${GENERATOR} ${OUT} ${song_option} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${GENERATOR} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${COMMITTED} differs from what the generator writes now; "
                      "regenerate it with: make_music ${COMMITTED} ${song_option}")
endif()
