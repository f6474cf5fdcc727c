# Read by CTest (see TavTests.cmake): adds one test per GoogleTest suite of
# TAV_GTEST_EXE, and one per case of a suite that plays the game (its name
# ends in GameTest or GameTests, or a parameterised suite's name begins with
# an instantiation named so: "TrampolineGameTest/LiftedOff..."), listing the
# suites first when the program is newer than the saved list.
if(NOT EXISTS "${TAV_GTEST_EXE}")
  # Not built: an entry that fails and says so, rather than silently none.
  add_test("${TAV_GTEST_NAME}_NOT_BUILT" "${TAV_GTEST_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${TAV_GTEST_LIST}" OR "${TAV_GTEST_EXE}" IS_NEWER_THAN "${TAV_GTEST_LIST}")
  execute_process(COMMAND "${TAV_GTEST_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    file(REMOVE "${TAV_GTEST_LIST}")
    add_test("${TAV_GTEST_NAME}_LIST_FAILED" "${TAV_GTEST_EXE}" --gtest_list_tests)
    return()
  endif()
  # Suite lines start in the first column ("Suite." or "Inst/Suite/0.  # TypeParam = ..."),
  # case lines are indented. The list holds each suite with its number of cases.
  # A game suite's line is followed by one line per case ("Suite.Case").
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      # CTest reads every program's list in one scope: the count and the
      # cases start afresh for each program's suites.
      list(FIND suites "${suite}" seen)
      if(seen EQUAL -1)
        list(APPEND suites "${suite}")
        set(cases_${suite} 0)
        set(names_${suite} "")
      endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
      list(APPEND names_${suite} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(text "")
  foreach(suite IN LISTS suites)
    string(APPEND text "${suite} ${cases_${suite}}\n")
    if(suite MATCHES "GameTests?(/[^.]*)?$")
      foreach(case IN LISTS names_${suite})
        string(APPEND text "${suite}.${case} ${cases_${suite}}\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE "${TAV_GTEST_LIST}" "${text}")
endif()

# A suite that plays the game runs as one entry per case: each case starts
# the game and plays some seconds of it, up to a minute of processor time
# under the sanitizers, so a whole suite in one process was the run's long
# pole on few processors (the animals' ten cases took ten minutes, two tests
# to a processor on two, while everything else ran beside them). Its cases
# are independent (each makes its own game), and a process costs a fraction
# of a second against their seconds.
# The processor seconds of the entries that take a second or more
# (cmake/test_costs.txt, written by scripts/test_costs.py), read once: CTest
# reads every program's list in one scope.
if(NOT TAV_TEST_COSTS_READ AND EXISTS "${TAV_TEST_COSTS}")
  file(STRINGS "${TAV_TEST_COSTS}" cost_lines REGEX "^[^#]")
  foreach(line IN LISTS cost_lines)
    string(REPLACE " " ";" line "${line}")
    list(GET line 0 cost_name)
    list(GET line 1 cost_seconds)
    set("TAV_TEST_COST_${cost_name}" "${cost_seconds}")
  endforeach()
  set(TAV_TEST_COSTS_READ TRUE)
endif()

file(STRINGS "${TAV_GTEST_LIST}" entries)
foreach(entry IN LISTS entries)
  string(REPLACE " " ";" entry "${entry}")
  list(GET entry 0 suite)
  set(filter "${suite}.*")
  set(game FALSE)
  if(suite MATCHES "^(.*GameTests?(/[^.]*)?)\\.[^.]+$")
    # One case of a game suite.
    set(filter "${suite}")
    set(game TRUE)
  elseif(suite MATCHES "GameTests?(/[^.]*)?$")
    # The game suite's cases have entries of their own.
    continue()
  endif()
  set(name "${TAV_GTEST_NAME}.${suite}")
  add_test("${name}" "${TAV_GTEST_EXE}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${TAV_GTEST_ENVIRONMENT}")
  # Until CTest has timed a folder's tests (a new folder, as CI has) it starts
  # them in the order of their COST, the highest first, and the rest in the
  # order they were added. On two processors the run ends when the work does
  # only if the longest entries start first: a game case takes up to two
  # minutes of processor time under the sanitizers, and one started late
  # runs on alone while the other processor has nothing left. So each entry
  # the table lists costs its processor seconds. A game case it does not list
  # yet (a new one) costs a middling game case's 4 s, starting among its
  # peers rather than after every other test.
  if(DEFINED "TAV_TEST_COST_${name}")
    set_tests_properties("${name}" PROPERTIES COST "${TAV_TEST_COST_${name}}")
  elseif(game)
    set_tests_properties("${name}" PROPERTIES COST 4)
  endif()
  if(TAV_GTEST_TIMEOUT)
    set_tests_properties("${name}" PROPERTIES TIMEOUT "${TAV_GTEST_TIMEOUT}")
  endif()
endforeach()
