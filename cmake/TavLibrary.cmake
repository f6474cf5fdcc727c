# tav_library(NAME <target> [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# One folder is one static library. Its sources are every .cpp/.c below the
# folder, except those in tests/, bench/ or a subfolder that is a library of
# its own (has its own CMakeLists.txt). The folder itself is the public include
# directory; headers meant only for the library go in an internal/ subfolder.
# tests/*.cpp become one GoogleTest executable <target>Tests, registered with
# CTest one entry per suite (cmake/TavTests.cmake).
function(tav_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS;TEST_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  set(excluded_dirs ${dir}/tests ${dir}/bench)
  foreach(cm IN LISTS nested)
    get_filename_component(sub ${cm} DIRECTORY)
    list(APPEND excluded_dirs ${sub})
  endforeach()
  set(kept)
  foreach(src IN LISTS sources)
    set(skip FALSE)
    foreach(ex IN LISTS excluded_dirs)
      string(FIND "${src}" "${ex}/" pos)
      if(pos EQUAL 0)
        set(skip TRUE)
      endif()
    endforeach()
    if(NOT skip)
      list(APPEND kept ${src})
    endif()
  endforeach()

  if(kept)
    add_library(${ARG_NAME} STATIC ${kept})
    target_include_directories(${ARG_NAME} PUBLIC ${dir})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${dir})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()

  if(TAV_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(tests)
      add_executable(${ARG_NAME}Tests ${tests})
      target_link_libraries(${ARG_NAME}Tests PRIVATE ${ARG_NAME} ${ARG_TEST_DEPS} TavTestSupport)
      tav_test_program(${ARG_NAME}Tests)
      tav_add_gtest(${ARG_NAME}Tests)
    endif()
  endif()
endfunction()

# tav_benchmark(NAME <target> SOURCES <files...> DEPS <targets...>)
# A Google Benchmark executable under bench/; built with the tests, run by hand.
function(tav_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  tav_test_code(${ARG_NAME})
endfunction()

# tav_test_code(<target>): marks a target as code that only tests (built
# with TAV_TEST_CODE_OPTIONS, see the top CMakeLists.txt).
function(tav_test_code target)
  target_compile_options(${target} PRIVATE ${TAV_TEST_CODE_OPTIONS})
endfunction()

# tav_test_program(<target>): a GoogleTest program. Its units share one
# precompiled GoogleTest header: read once per program instead of once per
# test file, where it is most of what a small test file costs to compile.
function(tav_test_program target)
  tav_test_code(${target})
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
endfunction()
