# vesmarin_gtest(TARGET SOURCES... LIBRARIES...): a GoogleTest executable with
# the project's warnings, its tests registered with CTest one by one, named by
# index rather than by parameter bytes, under a pinned locale.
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
  find_package(GTest REQUIRED)
endif()

function(vesmarin_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  vesmarin_warnings(${target})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "LC_ALL=en_US.UTF-8")
  else()
    gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "LC_ALL=en_US.UTF-8")
  endif()
endfunction()
