// The read buffer of a stream, on a POSIX C library: glibc's FILE shows its
// read pointers; elsewhere the buffer is taken to show nothing.
#pragma once

#include <cstddef>
#include <cstdio>

namespace vesk::textio::detail {

// The bytes that the next reads of the stream give without going to its
// descriptor: those its own unlocked read takes from its buffer, one after
// another. Empty where the C library does not show them. Under the stream's
// lock, as the reads themselves.
struct Buffered_Input {
  const char* Next;
  std::size_t Size;
};

inline Buffered_Input Buffered_Bytes(std::FILE* Stream) noexcept {
#if defined(__GLIBC__)
  // The pointers getc_unlocked itself reads and moves: the main buffer, or
  // the push-back area while ungetc has switched to it.
  const char* next = Stream->_IO_read_ptr;
  const char* end = Stream->_IO_read_end;
  return {next, next < end ? static_cast<std::size_t>(end - next) : 0};
#else
  (void)Stream;
  return {nullptr, 0};
#endif
}

// Takes Count bytes of those Buffered_Bytes gave, as that many reads would.
inline void Take_Buffered(std::FILE* Stream, std::size_t Count) noexcept {
#if defined(__GLIBC__)
  Stream->_IO_read_ptr += Count;
#else
  (void)Stream;
  (void)Count;
#endif
}

}  // namespace vesk::textio::detail
