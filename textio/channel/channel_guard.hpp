// What keeps one operation on a channel whole when other threads use the same
// channel, or another channel over the same stream. Internal to textio.
#pragma once

#include <cstddef>
#include <cstdio>

#if defined(__SANITIZE_THREAD__)
#define VESK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESK_THREAD_SANITIZER 1
#endif
#endif
#if defined(VESK_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

#include "textio/channel/platform/stream_lock.hpp"
#include "textio/channel/record.hpp"

namespace vesk::textio::detail {

// The stream's writes, made under a Channel_Guard: the lock is held already
// when another thread may run, and not needed when none can. Not noexcept: a
// fault in the copy is thrown through them.
inline int Stream_Putc(int Byte, std::FILE* Stream) {
  return Unlocked_Putc(Byte, Stream);
}

inline std::size_t Stream_Write(const char* Block, std::size_t Size, std::FILE* Stream) {
  return Unlocked_Write(Block, Size, 1, Stream);
}

// The stream's lock, taken and let go; the sanitizer, which does not see the
// C library's lock, is told.
inline void Take_Stream(std::FILE* Stream) noexcept {
  Lock_Stream(Stream);
#if defined(VESK_THREAD_SANITIZER)
  __tsan_acquire(Stream);
#endif
}

inline void Let_Go_Of_Stream(std::FILE* Stream) noexcept {
#if defined(VESK_THREAD_SANITIZER)
  __tsan_release(Stream);
#endif
  Unlock_Stream(Stream);
}

// Holds the lock of the channel's stream for the scope, and lets it go
// however the scope is left: normally, by a failure raised inside the
// operation, or by a processor fault thrown from a signal handler through it.
//
// The stream's own lock is the channel's lock. The writes inside the scope
// are the stream's unlocked ones, so an operation costs one atomic pair, where
// each stdio call it made took one before; channels over the same stream, and
// stdio calls on it, wait for each other. Taking it needs no system call and
// no allocation unless another thread holds it, and it is re-entrant, as the
// shutdown needs when a failure raised inside an operation ends the run
// before that operation has been left. While the process has one thread
// there is nothing to wait for and nothing is taken.
class Channel_Guard {
 public:
  explicit Channel_Guard(Text_AFCB& File) noexcept
      : stream_(Other_Threads_May_Run() ? File.Stream : nullptr) {
    // A standard channel that has not been set up has no stream, and no
    // operation that writes gets this far on it.
    if (stream_ != nullptr) Take_Stream(stream_);
  }

  ~Channel_Guard() {
    if (stream_ != nullptr) Let_Go_Of_Stream(stream_);
  }

  Channel_Guard(const Channel_Guard&) = delete;
  Channel_Guard& operator=(const Channel_Guard&) = delete;

 private:
  std::FILE* stream_;
};

}  // namespace vesk::textio::detail
