# vesmarin_gtest(TARGET SOURCES... LIBRARIES...): a GoogleTest executable with
# the project's warnings, its tests registered with CTest one by one, named by
# index rather than by parameter bytes, under a pinned locale.
find_package(GTest REQUIRED)
include(GoogleTest)

function(vesmarin_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  vesmarin_warnings(${target})
  gtest_discover_tests(${target} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "LC_ALL=en_US.UTF-8")
endfunction()
