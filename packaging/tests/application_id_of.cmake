# Prints the application id of the address URL: cmake -DMODULE=ApplicationId.cmake
# -DURL=... -P application_id_of.cmake
include(${MODULE})
vesmarin_application_id(id "${URL}" vesmarin)
message("${id}")
