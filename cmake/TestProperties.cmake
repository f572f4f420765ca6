# What every test runs with, whatever the shell that starts CTest has set,
# and how a test whose tool is missing is left out.

# A test caught in a loop fails after this long instead of CTest's 1500 s.
set(VESMARIN_TEST_TIMEOUT 300 CACHE STRING "Seconds a test may run before CTest ends it")
# In a cross build a whole GoogleTest executable is one test, under Wine.
set(VESMARIN_CROSS_TEST_TIMEOUT 600 CACHE STRING
    "Seconds a cross-built test executable may run before CTest ends it")

# The tests' locale. On Linux en_US.UTF-8: the collation locale the tests
# expect (read from LC_ALL by name, so it holds even where glibc lacks the
# locale; scripts/test.sh generates it, or TestLocales.cmake makes it in the
# build tree). Under Wine LC_ALL gives only the
# code page, the collation being the Windows user's: C.UTF-8, which glibc
# always has, for UTF-8 file names. LANGUAGE would translate the messages of
# the tools that the tests read.
if(CMAKE_CROSSCOMPILING)
  set(VESMARIN_TEST_ENVIRONMENT "LC_ALL=C.UTF-8")
else()
  set(VESMARIN_TEST_ENVIRONMENT "LC_ALL=en_US.UTF-8")
  include(TestLocales)
endif()
set(VESMARIN_TEST_ENVIRONMENT_MODIFICATION "LANGUAGE=unset:")

# vesmarin_test_properties(TEST... [TIMEOUT SECONDS] [ENVIRONMENT VAR=VALUE...]
#                          [PROPERTIES NAME VALUE...]): the time limit and the
# locale above on each test, the named variables added (a later LC_ALL wins),
# and any further properties.
function(vesmarin_test_properties)
  cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TIMEOUT" "ENVIRONMENT;PROPERTIES")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${VESMARIN_TEST_TIMEOUT})
  endif()
  set(environment ${VESMARIN_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
  set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${environment}"
    ENVIRONMENT_MODIFICATION "${VESMARIN_TEST_ENVIRONMENT_MODIFICATION}"
    ${ARG_PROPERTIES})
endfunction()

# vesmarin_find_test_tool(VARIABLE PROGRAM PACKAGE TESTS [FIND-OPTIONS...]):
# finds PROGRAM for the tests named by TESTS (find_program with the options
# given); without it, says in one line that they are left out (install
# PACKAGE to run them). VARIABLE is the path, or false.
function(vesmarin_find_test_tool variable program package tests)
  find_program(${variable} ${program} ${ARGN})
  if(NOT ${variable})
    message(STATUS "${program} not found (Debian package ${package}): ${tests} left out")
  endif()
endfunction()

# vesmarin_find_test_python(TESTS): VESMARIN_TEST_PYTHON, the Python of the
# tests named by TESTS. Debian's /usr/bin/python3 first, whose sqlite3 module
# can load extensions and which Debian's python3-* packages are for; a Python
# built by hand earlier in PATH (pyenv's, say) may lack both. python3 from
# PATH only where Debian's is missing.
function(vesmarin_find_test_python tests)
  vesmarin_find_test_tool(VESMARIN_TEST_PYTHON python3 python3 "${tests}" HINTS /usr/bin)
endfunction()
