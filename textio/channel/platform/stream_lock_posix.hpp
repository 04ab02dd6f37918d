// The stream's own lock and its unlocked writes, on a POSIX C library.
#pragma once

#include <cstddef>
#include <cstdio>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

namespace vesk::textio::detail {

// Whether another thread may be running. The C library knows: it clears its
// flag when the process starts its second thread, and a thread can only be
// started between two operations, never inside one.
inline bool Other_Threads_May_Run() noexcept {
#if __has_include(<sys/single_threaded.h>)
  return !__libc_single_threaded;
#else
  return true;
#endif
}

inline void Lock_Stream(std::FILE* Stream) noexcept {
  flockfile(Stream);
}
inline void Unlock_Stream(std::FILE* Stream) noexcept {
  funlockfile(Stream);
}

// The block write without its lock, called through a pointer the compiler
// cannot see through: one that knows the C library takes its write for a
// call that never throws, and would leave a guard's release off the way of a
// processor fault thrown from inside the copy (or of a failure thrown by a
// stream's own write function).
#if defined(__GLIBC__)
inline std::size_t (*volatile const Unlocked_Write)(const void*, std::size_t, std::size_t,
                                                    std::FILE*) = fwrite_unlocked;
#else
inline std::size_t (*volatile const Unlocked_Write)(const void*, std::size_t, std::size_t,
                                                    std::FILE*) = std::fwrite;
#endif

inline int Unlocked_Putc(int Byte, std::FILE* Stream) {
  return putc_unlocked(Byte, Stream);
}

inline int Unlocked_Getc(std::FILE* Stream) {
  return getc_unlocked(Stream);
}

// Whether the next read of the stream has to go to its descriptor for more
// bytes, and may wait there. Under the stream's lock. The C library's own
// buffer pointers where they are known (glibc: its main buffer, or the
// push-back area that ungetc may have switched to and, behind it, what is
// left of the main buffer); elsewhere every read is taken to go to the
// descriptor.
inline bool Read_Goes_To_Descriptor(std::FILE* Stream) noexcept {
#if defined(__GLIBC__)
  // The flag glibc sets while reads come from its push-back area.
  constexpr int In_Push_Back = 0x0100;
  if (Stream->_IO_read_ptr < Stream->_IO_read_end) return false;
  return (Stream->_flags & In_Push_Back) == 0 || Stream->_IO_save_end <= Stream->_IO_save_base;
#else
  (void)Stream;
  return true;
#endif
}

}  // namespace vesk::textio::detail
