// The read buffer of a stream, on the Windows C library: msvcrt's FILE shows
// its pointer and count; the universal C runtime's FILE is opaque.
#pragma once

#include <cstddef>
#include <cstdio>

namespace vesk::textio::detail {

// The bytes that the next reads of the stream give without going to its
// descriptor: those its own unlocked read takes from its buffer, one after
// another. Empty where the C library does not show them, and for an
// unbuffered stream, which is read with fgetc (stream_lock_windows.hpp).
// Under the stream's lock, as the reads themselves.
struct Buffered_Input {
  const char* Next;
  std::size_t Size;
};

inline Buffered_Input Buffered_Bytes(std::FILE* Stream) noexcept {
#if defined(_UCRT)
  (void)Stream;
  return {nullptr, 0};
#else
  if ((Stream->_flag & _IONBF) != 0 || Stream->_cnt <= 0) return {nullptr, 0};
  return {Stream->_ptr, static_cast<std::size_t>(Stream->_cnt)};
#endif
}

// Takes Count bytes of those Buffered_Bytes gave, as that many reads would.
inline void Take_Buffered(std::FILE* Stream, std::size_t Count) noexcept {
#if defined(_UCRT)
  (void)Stream;
  (void)Count;
#else
  Stream->_ptr += Count;
  Stream->_cnt -= static_cast<int>(Count);
#endif
}

}  // namespace vesk::textio::detail
