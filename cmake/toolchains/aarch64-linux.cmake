# AArch64 Linux: the Debian cross compiler, run under qemu-user.
set(VESK_CROSS_TRIPLE aarch64-linux-gnu)
set(VESK_CROSS_PROCESSOR aarch64)
set(VESK_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
