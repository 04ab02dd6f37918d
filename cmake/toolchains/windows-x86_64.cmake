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

set(VESK_MINGW_SYSROOT /usr/${vesk_mingw} CACHE PATH "The target's headers and libraries")
# Where wine64 and wineserver are: Debian's /usr/lib/wine unless the
# environment's VESK_WINE_DIR names another place.
if(DEFINED ENV{VESK_WINE_DIR})
  set(vesk_wine_dir $ENV{VESK_WINE_DIR})
else()
  set(vesk_wine_dir /usr/lib/wine)
endif()
set(VESK_WINE_DIR ${vesk_wine_dir} CACHE PATH "The directory of wine64 and wineserver")
# The checks that CMake compiles read this file again, in a project of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESK_MINGW_SYSROOT VESK_WINE_DIR)
set(CMAKE_FIND_ROOT_PATH ${VESK_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Programs built here (tests, and the test listing at build time) run under
# wine, in the prefix that WINEPREFIX names, or else one beside the build.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env VESK_WINE_DIR=${VESK_WINE_DIR}
    ${CMAKE_CURRENT_LIST_DIR}/wine64.sh ${CMAKE_BINARY_DIR}/wine-prefix)
