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
# With TAV_FUZZ=ON (clang only) <name> is a libFuzzer binary and <name>_seeds
# a program of its own; tools/fuzz.sh builds and runs them all.
#
# In the normal test build <name> and <name>_seeds are object libraries
# instead, and two programs hold them all (tav_fuzz_programs): fuzz_replay
# runs one target by name over a folder of inputs, fuzz_seeds runs one seed
# writer by name. Linking two programs instead of one per target and seed
# writer saves hundreds of link steps and most of the test tree's disk. Each
# target's entry point and each seed writer's main are renamed as they
# compile (TavFuzzInput_<name>, TavFuzzSeeds_<name>), so the sources stay
# those libFuzzer builds; a target's definitions and includes stay its own
# (callers may add to <name> and <name>_seeds as before). CTest runs each
# target over its seeds and a fixed, deterministic set of truncations and
# byte mutations of each seed, so every target keeps compiling and its reader
# meets hostile bytes in every CI run.
set_property(GLOBAL PROPERTY TAV_FUZZ_TARGETS "")

function(tav_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS;SEED_SOURCES;SEED_DEPS" ${ARGN})
  if(NOT TAV_FUZZ AND NOT TAV_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_NAME MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "tav_fuzz_target: ${ARG_NAME} is not a C identifier (it names the target's entry point)")
  endif()
  # A fuzzing build has no test framework: a target that needs the test
  # build's support would build in CI and nowhere else.
  foreach(dep IN LISTS ARG_DEPS ARG_SEED_DEPS)
    if(dep MATCHES "^(TavTestSupport|GTest::.*)$")
      message(FATAL_ERROR "tav_fuzz_target: ${ARG_NAME} depends on ${dep}, which only a test build has "
                          "(TavTempDir gives the temporary folders)")
    endif()
  endforeach()
  if(TAV_FUZZ)
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    add_library(${ARG_NAME} OBJECT ${ARG_SOURCES})
    target_compile_definitions(${ARG_NAME} PRIVATE LLVMFuzzerTestOneInput=TavFuzzInput_${ARG_NAME})
    set_property(TARGET ${ARG_NAME} PROPERTY TAV_FUZZ_PART TRUE)
    # The standard headers precompiled once (TestSupport/fuzz/CMakeLists.txt).
    target_precompile_headers(${ARG_NAME} REUSE_FROM TavFuzzSeeds)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
  tav_test_code(${ARG_NAME})
  set_property(GLOBAL APPEND PROPERTY TAV_FUZZ_TARGETS ${ARG_NAME})

  set(seed_dir ${CMAKE_BINARY_DIR}/fuzz-seeds/${ARG_NAME})
  if(ARG_SEED_SOURCES)
    if(TAV_FUZZ)
      add_executable(${ARG_NAME}_seeds ${ARG_SEED_SOURCES})
    else()
      add_library(${ARG_NAME}_seeds OBJECT ${ARG_SEED_SOURCES})
      target_compile_definitions(${ARG_NAME}_seeds PRIVATE main=TavFuzzSeeds_${ARG_NAME})
      set_property(TARGET ${ARG_NAME}_seeds PROPERTY TAV_FUZZ_PART TRUE)
      # GCC refuses a precompiled header for a unit that defines main as a
      # macro (the headers name main), and says so as a warning.
      if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_precompile_headers(${ARG_NAME}_seeds REUSE_FROM TavFuzzSeeds)
      endif()
    endif()
    target_link_libraries(${ARG_NAME}_seeds PRIVATE ${ARG_SEED_DEPS} ${ARG_DEPS} TavFuzzSeeds)
    tav_test_code(${ARG_NAME}_seeds)
  endif()
  if(TAV_BUILD_TESTS AND NOT TAV_FUZZ)
    set(seeds "")
    if(ARG_SEED_SOURCES)
      set(seeds -DSEEDS=$<TARGET_FILE:fuzz_seeds>)
    endif()
    add_test(NAME fuzz_replay.${ARG_NAME}
      COMMAND ${CMAKE_COMMAND} ${seeds} -DREPLAY=$<TARGET_FILE:fuzz_replay> -DTARGET=${ARG_NAME}
              -DDIR=${seed_dir} -P ${CMAKE_SOURCE_DIR}/cmake/TavFuzzReplay.cmake)
    set_tests_properties(fuzz_replay.${ARG_NAME} PROPERTIES
      ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1")
    tav_test_cost(fuzz_replay.${ARG_NAME})
  endif()
endfunction()

# Writes the list of fuzz targets for tools/fuzz.sh and, in the test build,
# makes the two programs that hold them (after every folder has added its
# targets).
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
  if(TAV_BUILD_TESTS AND NOT TAV_FUZZ)
    tav_fuzz_programs("${targets}")
  endif()
endfunction()

# fuzz_replay and fuzz_seeds: the targets' and the seed writers' object
# libraries, each program with a generated table of their renamed entry
# points (TestSupport/fuzz/FuzzTargetTable.h), read by its main
# (TestSupport/fuzz/FuzzReplayMain.cpp, FuzzSeedsMain.cpp).
function(tav_fuzz_programs targets)
  set(inputs "")
  set(input_entries "")
  set(writers "")
  set(writer_entries "")
  set(seed_targets "")
  foreach(t IN LISTS targets)
    string(APPEND inputs "extern \"C\" int TavFuzzInput_${t}(const uint8_t* data, size_t size);\n")
    string(APPEND input_entries "    {\"${t}\", &TavFuzzInput_${t}},\n")
    if(TARGET ${t}_seeds)
      string(APPEND writers "int TavFuzzSeeds_${t}(int argc, char** argv);\n")
      string(APPEND writer_entries "    {\"${t}\", &TavFuzzSeeds_${t}},\n")
      list(APPEND seed_targets ${t}_seeds)
    endif()
  endforeach()
  set(support ${CMAKE_SOURCE_DIR}/TestSupport/fuzz)
  set(header "// Generated by tav_fuzz_programs (cmake/TavFuzz.cmake).\n#include \"FuzzTargetTable.h\"\n\n")

  set(table ${CMAKE_BINARY_DIR}/fuzz/FuzzReplayTable.cpp)
  file(GENERATE OUTPUT ${table} CONTENT "${header}${inputs}
namespace tavtest {
const FuzzTarget kFuzzTargets[] = {
${input_entries}    {nullptr, nullptr},
};
} // namespace tavtest
")
  add_executable(fuzz_replay ${support}/FuzzReplayMain.cpp ${table})
  target_include_directories(fuzz_replay PRIVATE ${support})
  target_link_libraries(fuzz_replay PRIVATE ${targets})
  tav_test_code(fuzz_replay)

  set(table ${CMAKE_BINARY_DIR}/fuzz/FuzzSeedsTable.cpp)
  file(GENERATE OUTPUT ${table} CONTENT "${header}${writers}
namespace tavtest {
const FuzzSeedWriter kFuzzSeedWriters[] = {
${writer_entries}    {nullptr, nullptr},
};
} // namespace tavtest
")
  add_executable(fuzz_seeds ${support}/FuzzSeedsMain.cpp ${table})
  target_include_directories(fuzz_seeds PRIVATE ${support})
  target_link_libraries(fuzz_seeds PRIVATE ${seed_targets})
  tav_test_code(fuzz_seeds)
endfunction()
