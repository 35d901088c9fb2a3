# Run after the player links: keeps it as PLAYER and makes PROGRAM the
# player with PACK appended (brochure/pack.h: a pack is found from the end of
# the file it ends). Written beside and renamed, so a stopped build never
# leaves a program with half a pack.
file(COPY_FILE "${PROGRAM}" "${PLAYER}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${PLAYER}" "${PACK}"
                OUTPUT_FILE "${PROGRAM}.part" RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${PROGRAM}.part")
  message(FATAL_ERROR "cannot append ${PACK} to ${PROGRAM}")
endif()
file(CHMOD "${PROGRAM}.part" FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(RENAME "${PROGRAM}.part" "${PROGRAM}")
