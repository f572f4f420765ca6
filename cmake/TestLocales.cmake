# The locales the tests run in, where glibc lacks them: en_US.UTF-8 (every
# test's LC_ALL) and fr_FR.ISO-8859-1 (a Latin-1 test of the tool). A
# package build cannot generate them on the system (locale-gen needs root
# and changes the machine), so they are made in the build tree with
# localedef, which needs only the locales package's sources, and the tests
# find them there through LOCPATH. With LOCPATH set glibc reads no other
# folder, so C.UTF-8 is linked in beside them.
option(VESMARIN_TEST_LOCALES_IN_BUILD
       "Make the tests' locales in the build tree even where the system has them" OFF)

execute_process(COMMAND locale -a OUTPUT_VARIABLE installed ERROR_QUIET)
string(TOLOWER "${installed}" installed)
if(NOT VESMARIN_TEST_LOCALES_IN_BUILD AND installed MATCHES "(^|\n)en_us\\.utf-?8(\n|$)")
  return()
endif()

find_program(VESMARIN_LOCALEDEF localedef)
if(NOT VESMARIN_LOCALEDEF OR NOT EXISTS /usr/share/i18n/locales/en_US)
  message(STATUS "The locale en_US.UTF-8 is not installed and localedef cannot make it "
                 "(Debian package locales): the tests that read it fail")
  return()
endif()

set(VESMARIN_TEST_LOCALE_DIR ${PROJECT_BINARY_DIR}/locales)
file(MAKE_DIRECTORY ${VESMARIN_TEST_LOCALE_DIR})
# Each as SOURCE CHARMAP FOLDER, the folder named as glibc normalises the name.
set(locales en_US UTF-8 en_US.utf8 fr_FR ISO-8859-1 fr_FR.iso88591)
while(locales)
  list(POP_FRONT locales source charmap folder)
  if(NOT EXISTS ${VESMARIN_TEST_LOCALE_DIR}/${folder}/LC_COLLATE)
    # localedef's status is 1 for mere warnings: the files it wrote decide.
    execute_process(COMMAND ${VESMARIN_LOCALEDEF} -i ${source} -f ${charmap}
                            ${VESMARIN_TEST_LOCALE_DIR}/${folder}
                    OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT EXISTS ${VESMARIN_TEST_LOCALE_DIR}/${folder}/LC_COLLATE)
      message(STATUS "localedef could not make ${source}.${charmap}: ${errors}")
    endif()
  endif()
endwhile()
if(EXISTS /usr/lib/locale/C.utf8)
  file(CREATE_LINK /usr/lib/locale/C.utf8 ${VESMARIN_TEST_LOCALE_DIR}/C.utf8 SYMBOLIC)
endif()
message(STATUS "The tests' locales made in ${VESMARIN_TEST_LOCALE_DIR} (LOCPATH)")
list(APPEND VESMARIN_TEST_ENVIRONMENT LOCPATH=${VESMARIN_TEST_LOCALE_DIR})
