# vesmarin_gtest(TARGET SOURCES... LIBRARIES... [THREADS | THREAD_TESTS FILTER]):
# a GoogleTest executable with the project's warnings, its tests registered
# with CTest one by one, named by index rather than by parameter bytes, with
# the tests' locale and time limit (TestProperties.cmake). The CTest label
# `threads` marks the tests that start threads, which the tsan preset runs
# under ThreadSanitizer: every test of the executable with THREADS, those
# that the GoogleTest filter FILTER names with THREAD_TESTS.
#
# In a cross build GoogleTest is built for the target from Debian's sources
# (package googletest), and each executable is one CTest test run through the
# emulator: listing the tests would start the emulator once per test.
include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
  if(NOT TARGET gtest_main)
    set(VESMARIN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
        "GoogleTest's sources, built for the target in a cross build")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VESMARIN_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
else()
  find_package(GTest QUIET)
endif()
# Without GoogleTest the other tests still build and run: VESMARIN_GTEST
# tells the test folders whether to define their GoogleTest executables.
if(TARGET GTest::gtest_main)
  set(VESMARIN_GTEST ON)
else()
  set(VESMARIN_GTEST OFF)
  get_property(said GLOBAL PROPERTY VESMARIN_GTEST_MISSING_SAID)
  if(NOT said)
    message(STATUS "GoogleTest not found (Debian package libgtest-dev): its tests left out")
    set_property(GLOBAL PROPERTY VESMARIN_GTEST_MISSING_SAID ON)
  endif()
endif()

function(vesmarin_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "THREADS" "THREAD_TESTS" "SOURCES;LIBRARIES")
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  vesmarin_warnings(${target})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    vesmarin_test_properties(${target} TIMEOUT ${VESMARIN_CROSS_TEST_TIMEOUT})
    return()
  endif()
  # gtest_discover_tests writes a property's list as that many words, the
  # second taken as the next property's name: it gets the first variable
  # only, and an environment of more (LOCPATH, from TestLocales.cmake) is
  # set whole by a script of its own, which CTest reads after the ones that
  # define the discovered tests (named in the lists given as TEST_LIST).
  list(GET VESMARIN_TEST_ENVIRONMENT 0 first)
  set(properties TIMEOUT ${VESMARIN_TEST_TIMEOUT} ENVIRONMENT "${first}"
      ENVIRONMENT_MODIFICATION "${VESMARIN_TEST_ENVIRONMENT_MODIFICATION}")
  if(ARG_THREADS)
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                         TEST_LIST ${target}_TESTS PROPERTIES ${properties} LABELS threads)
    set(lists ${target}_TESTS)
  elseif(ARG_THREAD_TESTS)
    # The executable is listed twice: the tests that start threads, and the rest.
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                         TEST_FILTER "${ARG_THREAD_TESTS}" TEST_LIST ${target}_THREAD_TESTS
                         PROPERTIES ${properties} LABELS threads)
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                         TEST_FILTER "-${ARG_THREAD_TESTS}" TEST_LIST ${target}_TESTS
                         PROPERTIES ${properties})
    set(lists ${target}_THREAD_TESTS ${target}_TESTS)
  else()
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                         TEST_LIST ${target}_TESTS PROPERTIES ${properties})
    set(lists ${target}_TESTS)
  endif()
  list(LENGTH VESMARIN_TEST_ENVIRONMENT count)
  if(count GREATER 1)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
    set(text "")
    foreach(list IN LISTS lists)
      string(APPEND text "if(${list})\n"
                         "  set_tests_properties(\${${list}} PROPERTIES\n"
                         "    ENVIRONMENT [==[${VESMARIN_TEST_ENVIRONMENT}]==])\n"
                         "endif()\n")
    endforeach()
    file(WRITE ${script} "${text}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()
