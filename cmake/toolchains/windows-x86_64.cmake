# Windows x86-64, cross-built with mingw-w64 and run under wine.
#
# The posix variant of the compilers: only it has std::thread and std::mutex.
# Everything is linked statically, so that a program needs no DLL of the
# toolchain, only those of the system.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(vesk_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${vesk_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vesk_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${vesk_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${vesk_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Programs built here (tests, and the test listing at build time) run under
# wine, in the prefix that WINEPREFIX names, or else one beside the build.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine64.sh
    ${CMAKE_BINARY_DIR}/wine-prefix)
