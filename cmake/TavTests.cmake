# tav_add_gtest(<target> [TIMEOUT <seconds>])
#
# Registers a GoogleTest program with CTest as one entry per test suite
# (<target>.<Suite>, run with --gtest_filter=<Suite>.*), not one per case: each
# entry is a process, and a process under the sanitizers costs a noticeable
# start-up, so paying it per case would cost more than many suites take to run.
# A failing case is still named in the entry's output (--output-on-failure).
# The suites are listed when CTest runs (the program must exist by then), and
# listed again only when the program is newer than the list.
# The leak checker does not follow the dynamic thread-local blocks of the GL
# driver and libraries the program opens at run time: following them, its
# tracer can fault on a stale block list at exit (after a test has started
# and stopped the game more than once), so it is told not to.
# For the same reason the GL driver's per-thread blocks look leaked; they are
# set aside by cmake/lsan.supp.
set(TAV_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0")
set(_tav_tests_dir ${CMAKE_CURRENT_LIST_DIR})

function(tav_add_gtest target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.txt)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(TAV_GTEST_NAME \"${target}\")
set(TAV_GTEST_EXE \"$<TARGET_FILE:${target}>\")
set(TAV_GTEST_LIST \"${list_file}\")
set(TAV_GTEST_ENVIRONMENT \"${TAV_TEST_ENVIRONMENT}\")
set(TAV_GTEST_TIMEOUT \"${ARG_TIMEOUT}\")
include(\"${_tav_tests_dir}/TavTestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
