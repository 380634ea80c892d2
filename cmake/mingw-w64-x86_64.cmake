# Cross-building for 64-bit Windows with Debian's MinGW-w64 (GCC 12, the
# posix thread model: std::thread and std::mutex need it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SORUK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SORUK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SORUK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${SORUK_MINGW}-windres)
# Libraries and headers come from the compiler's own root and from what
# scripts/windows.sh built into the prefix below, never from the build machine.
if(NOT SORUK_WINDOWS_PREFIX)
  set(SORUK_WINDOWS_PREFIX "$ENV{SORUK_WINDOWS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${SORUK_MINGW} ${SORUK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Wine runs what the build made (try_run, tests); none is needed to build.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
