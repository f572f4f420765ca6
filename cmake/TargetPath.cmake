# vesmarin_target_path(VARIABLE PATH): PATH as a program of the build sees it.
# A Windows program run under Wine on this machine reaches the host's files
# through drive Z:.
function(vesmarin_target_path variable path)
  if(WIN32 AND CMAKE_HOST_UNIX)
    set(path "Z:${path}")
  endif()
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()
