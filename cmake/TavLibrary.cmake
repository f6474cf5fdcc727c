# tav_library(NAME <target> [PUBLIC_DEPS <targets...>] [DEPS <targets...>]
#             [TEST_DEPS <targets...>])
#
# One folder is one static library. Its sources are every .cpp/.c below the
# folder, except those in tests/, bench/ or a subfolder that is a library of
# its own (has its own CMakeLists.txt, as testing/ and fuzz/ do). The folder
# itself is the public include directory.
#
# A library exports its interface only:
# - DEPS are private to it: what its sources need. PUBLIC_DEPS are the
#   targets its public headers include, so its users get them too. (Linking a
#   static library still pulls in its private dependencies.)
# - Headers meant only for the library go in an internal/ subfolder. Each
#   begins with a guard on TAV_INTERNALS_<target>, which only the library, its
#   tests and the targets named to tav_library_internals() define: an include
#   from anywhere else stops the compile with the guard's message.
# tests/*.cpp become one GoogleTest executable <target>Tests, registered with
# CTest one entry per suite (cmake/TavTests.cmake). Being the library's own,
# the tests see what its sources see: its private dependencies and its
# internal headers.
# Libraries the tests run little of: the screens, quests, profile, shop,
# services, social and marketing code and the services server run a few
# times a test, not in each frame's simulation or drawing (together under
# 1% of the routines game suite's processor time). The test build compiles
# them with the options of code that only tests (TAV_TEST_CODE_OPTIONS: -O0
# under the sanitizers), which takes a third less processor time than -O1
# (360 s against 245 s from cold); the sanitizers check them just the same.
set(TAV_COLD_LIBRARIES
  GameManager GameScreens GameMain GameUI GameProfile GameSocial GameServices GameServicesGameCenter
  GameServicesPurchases GameMarketing GameMetadata GameNotifications GameShopping GameCrafting
  TavServices TavServicesServer TavMarketing TavIAP TavGameCenter TavFacebook TavFacebookDevice TavTwitterDevice
  PlatformStore PlatformSocial PlatformGameCenter PlatformAds
)

function(tav_library)
  cmake_parse_arguments(ARG "" "NAME" "PUBLIC_DEPS;DEPS;TEST_DEPS" ${ARGN})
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
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
    target_compile_definitions(${ARG_NAME} PRIVATE TAV_INTERNALS_${ARG_NAME})
    tav_library_batches(${ARG_NAME})
    if(ARG_NAME IN_LIST TAV_COLD_LIBRARIES)
      target_compile_options(${ARG_NAME} PRIVATE ${TAV_TEST_CODE_OPTIONS})
    endif()
  else()
    # Headers only: everything it depends on is for its users.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${dir})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  endif()
  set_property(TARGET ${ARG_NAME} PROPERTY TAV_LIBRARY_DIR ${dir})

  if(TAV_BUILD_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(tests)
      add_executable(${ARG_NAME}Tests ${tests})
      target_link_libraries(${ARG_NAME}Tests PRIVATE ${ARG_NAME} ${ARG_TEST_DEPS} TavTestSupport)
      tav_test_program(${ARG_NAME}Tests)
      tav_add_gtest(${ARG_NAME}Tests)
    endif()
  endif()

  # The library's own tests see what its sources see.
  if(TARGET ${ARG_NAME}Tests)
    target_link_libraries(${ARG_NAME}Tests PRIVATE ${ARG_DEPS})
    tav_library_internals(${ARG_NAME}Tests ${ARG_NAME})
  endif()
endfunction()

# tav_library_internals(<target> <library>)
# Lets <target> include <library>'s internal/ headers. Only a target defined
# inside the library's folder may (its testing target, its fuzz targets):
# anything else is refused at configure time.
function(tav_library_internals target library)
  # A build without tests or fuzzing does not make the fuzz targets.
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(libdir ${library} TAV_LIBRARY_DIR)
  if(NOT libdir)
    message(FATAL_ERROR "tav_library_internals: ${library} is not a tav_library")
  endif()
  get_target_property(targetdir ${target} SOURCE_DIR)
  string(FIND "${targetdir}/" "${libdir}/" pos)
  if(NOT pos EQUAL 0)
    message(FATAL_ERROR "${target} (${targetdir}) may not use the internal headers of ${library}: "
                        "only targets inside ${libdir} may")
  endif()
  target_compile_definitions(${target} PRIVATE TAV_INTERNALS_${library})
  target_include_directories(${target} PRIVATE ${libdir})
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
# with TAV_TEST_CODE_OPTIONS and TAV_TEST_CODE_WARNINGS, see the top
# CMakeLists.txt).
function(tav_test_code target)
  target_compile_options(${target} PRIVATE ${TAV_TEST_CODE_OPTIONS} ${TAV_TEST_CODE_WARNINGS})
endfunction()

# tav_test_program(<target>): a GoogleTest program. Its units use the one
# precompiled GoogleTest header the test support library makes
# (tav_test_header_provider): made once per build folder, instead of once per
# program or read again by every unit (about 1.5 s each).
# Its test files are compiled in batches of TAV_TEST_BATCH_SIZE (a unity
# build: one unit includes several .cpp files), which pays for the headers
# they share once per batch instead of once per file. Test files of one
# program therefore share a namespace scope: a helper or constant that two of
# them define (even in an unnamed namespace) stops the build with "redefinition
# of 'name'", the error naming the later file and its note the earlier one.
# A file-local helper also hides a helper of the same name that another file
# of the batch reaches through "using namespace" (its calls then fail with "no
# matching function" naming the file that lost it).
# Give a helper both files use one home in the library's testing/ target, or
# rename it where the two differ. To build a program file by file, set its
# UNITY_BUILD property OFF after defining it; to keep one file out of the
# batches, set its SKIP_UNITY_BUILD_INCLUSION source property; -DTAV_UNITY_TESTS=OFF
# turns batches off everywhere.
function(tav_test_program target)
  tav_test_code(${target})
  if(TAV_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                               UNITY_BUILD_BATCH_SIZE ${TAV_TEST_BATCH_SIZE})
  endif()
  target_precompile_headers(${target} REUSE_FROM TavTestSupport)
endfunction()

# tav_test_header_provider(<target>): <target> (code that only tests, with no
# definitions of its own, so that every test program can read its header)
# makes the precompiled GoogleTest header.
function(tav_test_header_provider target)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without its time stamp clang's header is the same from one build to
    # the next, so ccache can keep the units that use it.
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# tav_library_batches(<target>): compiles a library's sources in batches of
# TAV_LIBRARY_BATCH_SIZE (a unity build), so the headers its files share are
# read once per batch. As with test files, the files of a library then share a
# namespace scope: two file-local helpers or constants of one name (even in
# unnamed namespaces) clash. Give a helper both files use one home, or name
# each for what it is. -DTAV_UNITY_LIBRARIES=OFF builds file by file, which
# is how a missing include hidden by a batch shows.
include(TavLibraryBatches)
# Which side batch each file of TAV_SIDE_BATCHES is in (TAV_SIDE_BATCH_<path>).
set(_tav_side_batch 0)
foreach(entry IN LISTS TAV_SIDE_BATCHES)
  if(entry STREQUAL "BATCH")
    math(EXPR _tav_side_batch "${_tav_side_batch} + 1")
  else()
    set(TAV_SIDE_BATCH_${entry} ${_tav_side_batch})
  endif()
endforeach()
# The library's files in batches of TAV_LIBRARY_BATCH_SIZE in the order the
# library lists them, as CMake's own batch mode would make them, and its side
# batches apart from them; its unbatched files, and those its folder marks
# SKIP_UNITY_BUILD_INCLUSION, on their own. Done once the folder is read, so
# that sources the folder adds after tav_library (generated ones) are batched
# too.
function(tav_library_batches target)
  if(TAV_UNITY_LIBRARIES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # (A deferred call reads its arguments when it runs: the name goes in now.)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _tav_library_groups [[${target}]])")
  endif()
endfunction()

function(_tav_library_groups target)
  get_target_property(sources ${target} SOURCES)
  set(count_c 0)
  set(count_cxx 0)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.(c|cpp)$")
      continue()
    endif()
    get_filename_component(src ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(skip OR rel IN_LIST TAV_UNBATCHED_SOURCES)
      continue()
    elseif(DEFINED TAV_SIDE_BATCH_${rel})
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP side${TAV_SIDE_BATCH_${rel}})
    else()
      set(lang cxx)
      if(src MATCHES "\\.c$")
        set(lang c)
      endif()
      math(EXPR batch "${count_${lang}} / ${TAV_LIBRARY_BATCH_SIZE}")
      math(EXPR count_${lang} "${count_${lang}} + 1")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${batch})
    endif()
  endforeach()
endfunction()
