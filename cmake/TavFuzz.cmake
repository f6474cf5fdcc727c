# tav_fuzz_target(NAME <name> SOURCES <files...> DEPS <targets...>
#                 [SEED_SOURCES <files...>] [SEED_DEPS <targets...>])
#
# One fuzz target per reader of outside data. SOURCES define
#   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
# SEED_SOURCES, when given, make a seed writer <name>_seeds: a program that
# takes one folder and writes valid inputs into it (from our own writers), so
# the fuzzer starts from inputs that reach deep into the reader. Seed writers
# link TavFuzzSeeds (TestSupport/fuzz/FuzzSeedFiles.h) to write their files.
#
# With TAV_FUZZ=ON (clang only) <name> is a libFuzzer binary; tools/fuzz.sh
# builds and runs them all. In the normal test build <name> is linked with a
# replay driver instead and CTest runs it over the seeds and a fixed,
# deterministic set of truncations and byte mutations of each seed, so every
# target keeps compiling and its reader meets hostile bytes in every CI run.
set_property(GLOBAL PROPERTY TAV_FUZZ_TARGETS "")

function(tav_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS;SEED_SOURCES;SEED_DEPS" ${ARGN})
  if(NOT TAV_FUZZ AND NOT TAV_BUILD_TESTS)
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
  tav_test_code(${ARG_NAME})
  if(TAV_FUZZ)
    target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${ARG_NAME} PRIVATE TavFuzzReplay)
  endif()
  set_property(GLOBAL APPEND PROPERTY TAV_FUZZ_TARGETS ${ARG_NAME})

  set(seed_dir ${CMAKE_BINARY_DIR}/fuzz-seeds/${ARG_NAME})
  if(ARG_SEED_SOURCES)
    add_executable(${ARG_NAME}_seeds ${ARG_SEED_SOURCES})
    target_link_libraries(${ARG_NAME}_seeds PRIVATE ${ARG_SEED_DEPS} ${ARG_DEPS} TavFuzzSeeds)
    tav_test_code(${ARG_NAME}_seeds)
  endif()
  if(TAV_BUILD_TESTS AND NOT TAV_FUZZ)
    if(ARG_SEED_SOURCES)
      add_test(NAME fuzz_replay.${ARG_NAME}
        COMMAND ${CMAKE_COMMAND} -DSEEDS=$<TARGET_FILE:${ARG_NAME}_seeds>
                -DREPLAY=$<TARGET_FILE:${ARG_NAME}> -DDIR=${seed_dir}
                -P ${CMAKE_SOURCE_DIR}/cmake/TavFuzzReplay.cmake)
    else()
      add_test(NAME fuzz_replay.${ARG_NAME}
        COMMAND ${CMAKE_COMMAND} -DREPLAY=$<TARGET_FILE:${ARG_NAME}> -DDIR=${seed_dir}
                -P ${CMAKE_SOURCE_DIR}/cmake/TavFuzzReplay.cmake)
    endif()
    set_tests_properties(fuzz_replay.${ARG_NAME} PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
  endif()
endfunction()

# Writes the list of fuzz targets for tools/fuzz.sh.
function(tav_fuzz_write_list)
  get_property(targets GLOBAL PROPERTY TAV_FUZZ_TARGETS)
  set(text "")
  foreach(t IN LISTS targets)
    if(TARGET ${t}_seeds)
      string(APPEND text "${t} 1\n")
    else()
      string(APPEND text "${t} 0\n")
    endif()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${text}")
endfunction()
