# Runs one fuzz target's replay over its seeds (written afresh by its seed
# writer when it has one). Called by CTest with REPLAY (the replay program),
# TARGET, DIR and, for a target with a seed writer, SEEDS (the seed program);
# see TavFuzz.cmake.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
if(SEEDS)
  execute_process(COMMAND ${SEEDS} ${TARGET} ${DIR} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "seed writer failed: ${rc}")
  endif()
endif()
execute_process(COMMAND ${REPLAY} ${TARGET} ${DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "replay failed: ${rc}")
endif()
