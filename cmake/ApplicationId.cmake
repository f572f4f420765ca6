# vesmarin_application_id(OUT URL NAME): the reverse-DNS application id of the
# program NAME, made from the host of the web address URL. Its labels are
# reversed, a leading "www" is dropped and NAME is added unless the host
# starts with it: https://vesmarin.example.org/ and https://example.org/ both
# give org.example.vesmarin. A hyphen becomes an underscore and a label that
# starts with a digit gains a leading underscore, as AppStream ids want.
function(vesmarin_application_id out url name)
  string(REGEX REPLACE "^[A-Za-z][A-Za-z0-9+.-]*://" "" host "${url}")
  string(REGEX REPLACE "[/?#].*$" "" host "${host}")
  string(REGEX REPLACE "^.*@" "" host "${host}")
  string(REGEX REPLACE ":[0-9]*$" "" host "${host}")
  string(REGEX REPLACE "\\.$" "" host "${host}")
  string(TOLOWER "${host}" host)
  if(NOT host MATCHES "^[a-z0-9-]+(\\.[a-z0-9-]+)+$" OR host MATCHES "^[0-9.]+$")
    message(FATAL_ERROR "The address ${url} has no host name of two labels or more to make "
                        "an application id of")
  endif()
  string(REPLACE "." ";" labels "${host}")
  list(GET labels 0 first)
  if(first STREQUAL "www")
    list(REMOVE_AT labels 0)
  endif()
  list(GET labels 0 first)
  if(NOT first STREQUAL name)
    list(PREPEND labels "${name}")
  endif()
  list(REVERSE labels)
  set(id "")
  foreach(label IN LISTS labels)
    string(REPLACE "-" "_" label "${label}")
    if(label MATCHES "^[0-9]")
      set(label "_${label}")
    endif()
    list(APPEND id "${label}")
  endforeach()
  list(JOIN id "." id)
  set(${out} "${id}" PARENT_SCOPE)
endfunction()
