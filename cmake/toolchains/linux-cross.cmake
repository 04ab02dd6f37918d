# What the Linux cross toolchains share: the Debian cross compiler of the
# triple VESK_CROSS_TRIPLE, its sysroot (VESK_CROSS_SYSROOT, by default
# Debian's /usr/<triple>), and qemu-user to run what is built (CMake runs the
# tests and the test listing through it).
# Included by aarch64-linux.cmake, i686-linux.cmake and s390x-linux.cmake,
# which set VESK_CROSS_TRIPLE, VESK_CROSS_PROCESSOR and VESK_CROSS_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VESK_CROSS_PROCESSOR})

set(CMAKE_C_COMPILER ${VESK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VESK_CROSS_TRIPLE}-g++)

# Headers, libraries and packages come from the target's sysroot only; the
# programs run at build time (the compilers, qemu) from the host.
set(VESK_CROSS_SYSROOT /usr/${VESK_CROSS_TRIPLE} CACHE PATH "The target's headers and libraries")
# The checks that CMake compiles read this file again, in a project of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESK_CROSS_SYSROOT)
set(CMAKE_FIND_ROOT_PATH ${VESK_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No binfmt_misc to start a foreign binary by itself: it goes through the
# emulator, which finds the dynamic loader and libraries under -L. The
# loader still reads the host's /etc/ld.so.cache, which on a host with
# libc6-i386 names /lib32's C library, a build other than the loader's:
# the sysroot's own libraries go first.
find_program(VESK_CROSS_QEMU_PATH ${VESK_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VESK_CROSS_QEMU_PATH} -L ${VESK_CROSS_SYSROOT}
                                  -E LD_LIBRARY_PATH=${VESK_CROSS_SYSROOT}/lib)
