# Runs one fuzz target's replay driver over its seeds (written afresh by its
# seed writer when it has one). Called by CTest; see TavFuzz.cmake.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
if(SEEDS)
  execute_process(COMMAND ${SEEDS} ${DIR} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "seed writer failed: ${rc}")
  endif()
endif()
execute_process(COMMAND ${REPLAY} ${DIR} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "replay failed: ${rc}")
endif()
