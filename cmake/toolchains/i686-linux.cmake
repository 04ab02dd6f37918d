# 32-bit x86 Linux: the Debian cross compiler (g++-multilib conflicts with
# the cross packages), run under qemu-user.
set(VESK_CROSS_TRIPLE i686-linux-gnu)
set(VESK_CROSS_PROCESSOR i686)
set(VESK_CROSS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
