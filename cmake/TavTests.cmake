# tav_add_gtest(<target> [TIMEOUT <seconds>])
#
# Registers a GoogleTest program with CTest as one entry per test suite
# (<target>.<Suite>, run with --gtest_filter=<Suite>.*), not one per case: each
# entry is a process, and a process under the sanitizers costs a noticeable
# start-up, so paying it per case would cost more than many suites take to run.
# A failing case is still named in the entry's output (--output-on-failure).
# The suites that play the game (named ...GameTest or ...GameTests) are the
# exception: one entry per case (<target>.<Suite>.<Case>), as each case plays
# for seconds (see TavTestSuites.cmake).
# The suites are listed when CTest runs (the program must exist by then), and
# listed again only when the program is newer than the list.
# The leak checker does not follow the dynamic thread-local blocks of the GL
# driver and libraries the program opens at run time: following them, its
# tracer can fault on a stale block list at exit (after a test has started
# and stopped the game more than once), so it is told not to.
# For the same reason the GL driver's per-thread blocks look leaked; they are
# set aside by cmake/lsan.supp.
# Mesa's software renderer draws in the test's own thread (LP_NUM_THREADS=0)
# instead of handing each frame to a rasterizer thread per processor: the
# tests draw small frames, CTest already runs two tests per processor, and the
# hand-offs between a test's threads cost more processor time than they save
# (15% of a game test run alone on two processors, 3% of game suites run two
# at a time). The pixels are the same.
set(TAV_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0;UBSAN_OPTIONS=print_stacktrace=1;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0;LP_NUM_THREADS=0")
set(_tav_tests_dir ${CMAKE_CURRENT_LIST_DIR})

# tav_test_cost(<test>): the entry's COST from cmake/test_costs.txt (its
# processor seconds, see TavTestSuites.cmake), for a test added with add_test.
function(tav_test_cost test)
  file(STRINGS "${_tav_tests_dir}/test_costs.txt" lines REGEX "^${test} ")
  if(lines)
    list(GET lines 0 line)
    string(REGEX REPLACE "^[^ ]+ " "" seconds "${line}")
    set_tests_properties("${test}" PROPERTIES COST ${seconds})
  endif()
endfunction()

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
set(TAV_TEST_COSTS \"${_tav_tests_dir}/test_costs.txt\")
include(\"${_tav_tests_dir}/TavTestSuites.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
