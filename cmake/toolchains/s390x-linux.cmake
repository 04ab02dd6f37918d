# s390x Linux, big-endian: the Debian cross compiler, run under qemu-user.
set(VESK_CROSS_TRIPLE s390x-linux-gnu)
set(VESK_CROSS_PROCESSOR s390x)
set(VESK_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
