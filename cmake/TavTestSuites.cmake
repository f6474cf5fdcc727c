# Read by CTest (see TavTests.cmake): adds one test per GoogleTest suite of
# TAV_GTEST_EXE, listing the suites first when the program is newer than the
# saved list.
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
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      # CTest reads every program's list in one scope: the count starts
      # afresh for each program's suites.
      list(FIND suites "${suite}" seen)
      if(seen EQUAL -1)
        list(APPEND suites "${suite}")
        set(cases_${suite} 0)
      endif()
    elseif(suite AND line MATCHES "^  [^ ]")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endforeach()
  set(text "")
  foreach(suite IN LISTS suites)
    string(APPEND text "${suite} ${cases_${suite}}\n")
  endforeach()
  file(WRITE "${TAV_GTEST_LIST}" "${text}")
endif()

file(STRINGS "${TAV_GTEST_LIST}" entries)
foreach(entry IN LISTS entries)
  string(REPLACE " " ";" entry "${entry}")
  list(GET entry 0 suite)
  list(LENGTH entry fields)
  set(cases 1)
  if(fields GREATER 1)
    list(GET entry 1 cases)
  endif()
  set(name "${TAV_GTEST_NAME}.${suite}")
  add_test("${name}" "${TAV_GTEST_EXE}" "--gtest_filter=${suite}.*")
  set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${TAV_GTEST_ENVIRONMENT}")
  # A suite that runs the game takes from several seconds to minutes, most
  # others well under one. Until CTest has timed a folder's tests (a new
  # folder, as CI has) it starts them in the order they were added, which puts
  # the program's own tests last: on few cores one long game suite would then
  # run alone at the end. Starting them first lets the short ones fill in,
  # and the game suites with the most cases (each case starts the game and
  # plays some seconds of it) first among them.
  if(suite MATCHES "GameTest$")
    math(EXPR cost "100 + 10 * ${cases}")
    set_tests_properties("${name}" PROPERTIES COST ${cost})
  endif()
  if(TAV_GTEST_TIMEOUT)
    set_tests_properties("${name}" PROPERTIES TIMEOUT "${TAV_GTEST_TIMEOUT}")
  endif()
endforeach()
