# WebAssembly with Debian's emscripten (package emscripten), for the ordering
# library's single-threaded paths and the JavaScript module (js/). C++
# exceptions are WebAssembly's own, which cost nothing until one is thrown;
# the library's errors are exceptions that the module's glue catches. Test
# programs run under Node.js (the emulator Emscripten.cmake finds), built for
# Node alone and compiled as they load: emscripten's default loader would
# fetch the .wasm file, which fails in Node.js 18 and later.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(CMAKE_CXX_FLAGS_INIT "-fwasm-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-fwasm-exceptions -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0")
