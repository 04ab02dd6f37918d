// The stream's own lock and its writes, on the Windows C library. Its lock is
// re-entrant, so the ordinary writes, which take it again, serve inside it.
#pragma once

#include <cstddef>
#include <cstdio>

namespace vesk::textio::detail {

// The C library keeps no count of threads that can be asked cheaply.
inline bool Other_Threads_May_Run() noexcept {
  return true;
}

inline void Lock_Stream(std::FILE* Stream) noexcept {
  _lock_file(Stream);
}
inline void Unlock_Stream(std::FILE* Stream) noexcept {
  _unlock_file(Stream);
}

// Through a pointer, as on POSIX: a fault thrown from inside the copy must
// pass the guard's release.
inline std::size_t (*volatile const Unlocked_Write)(const void*, std::size_t, std::size_t,
                                                    std::FILE*) = std::fwrite;

inline int Unlocked_Putc(int Byte, std::FILE* Stream) {
  return std::fputc(Byte, Stream);
}

// The read that does not take the lock again: a read under the lock costs a
// few instructions where fgetc takes and leaves it for each byte. It is a
// macro over the stream's buffer, which on an unbuffered stream leaves the
// count at -1, and a byte that ungetc then gives back is lost (wine's C
// library): there, fgetc, which takes the re-entrant lock once more.
inline int Unlocked_Getc(std::FILE* Stream) {
#if defined(_UCRT)
  // Its FILE is opaque.
  return std::fgetc(Stream);
#else
  if ((Stream->_flag & _IONBF) != 0) return std::fgetc(Stream);
  return _fgetc_nolock(Stream);
#endif
}

// Whether the next read of the stream has to go to its descriptor for more
// bytes, and may wait there. Under the stream's lock. The count of bytes left
// in the stream's buffer where the FILE shows it; with an opaque FILE every
// read is taken to go to the descriptor.
inline bool Read_Goes_To_Descriptor(std::FILE* Stream) noexcept {
#if defined(_UCRT)
  (void)Stream;
  return true;
#else
  return Stream->_cnt <= 0;
#endif
}

}  // namespace vesk::textio::detail
