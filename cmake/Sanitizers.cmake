# VESMARIN_SANITIZE=ON builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer; VESMARIN_SANITIZE_THREADS=ON with
# ThreadSanitizer, which cannot be combined with AddressSanitizer.
# VESMARIN_SANITIZED is true under either, for the tests that a sanitizer's
# runtime cannot run (it needs more address space than they allow).
option(VESMARIN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VESMARIN_SANITIZE_THREADS "Build with ThreadSanitizer" OFF)

if(VESMARIN_SANITIZE AND VESMARIN_SANITIZE_THREADS)
  message(FATAL_ERROR "VESMARIN_SANITIZE and VESMARIN_SANITIZE_THREADS cannot both be ON: "
                      "ThreadSanitizer does not combine with AddressSanitizer")
endif()
if(VESMARIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VESMARIN_SANITIZE_THREADS)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(VESMARIN_SANITIZE OR VESMARIN_SANITIZE_THREADS)
  set(VESMARIN_SANITIZED ON)
else()
  set(VESMARIN_SANITIZED OFF)
endif()
