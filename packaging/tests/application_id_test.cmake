# vesmarin_application_id on a table of addresses: cmake
# -DMODULE=ApplicationId.cmake -P application_id_test.cmake
include(${MODULE})

set(cases
  # address                                    application id
  "https://vesmarin.example.org/"              "org.example.vesmarin"
  "https://example.org/"                       "org.example.vesmarin"
  "https://www.example.org/vesmarin/"          "org.example.vesmarin"
  "http://Vesmarin.Example.ORG"                "org.example.vesmarin"
  "https://user@example.org:8443/a/b?c#d"      "org.example.vesmarin"
  "https://example.org./"                      "org.example.vesmarin"
  "https://tools.example.co.uk/vesmarin"       "uk.co.example.tools.vesmarin"
  "https://my-site.example.net/"               "net.example.my_site.vesmarin"
  "https://3d.example.com/"                    "com.example._3d.vesmarin"
  "example.org"                                "org.example.vesmarin")

set(failures 0)
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(index RANGE 0 ${last} 2)
  math(EXPR next "${index} + 1")
  list(GET cases ${index} url)
  list(GET cases ${next} expected)
  vesmarin_application_id(id "${url}" vesmarin)
  if(NOT id STREQUAL expected)
    message(SEND_ERROR "${url}: ${id}, expected ${expected}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the addresses gave the wrong id")
endif()
