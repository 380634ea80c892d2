# The browser build's toolchain (the "web" preset): Debian's Emscripten, as
# emcmake would give it, so that cmake --preset web needs no wrapper.
# $EMSCRIPTEN may name another Emscripten's root; scripts/deps.sh web installs Debian's.
find_file(SORUK_EMSCRIPTEN_TOOLCHAIN Emscripten.cmake
  PATHS "$ENV{EMSCRIPTEN}/cmake/Modules/Platform" /usr/share/emscripten/cmake/Modules/Platform
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT SORUK_EMSCRIPTEN_TOOLCHAIN)
  message(FATAL_ERROR "No Emscripten toolchain (Emscripten.cmake): install it with scripts/deps.sh web")
endif()
include(${SORUK_EMSCRIPTEN_TOOLCHAIN})
