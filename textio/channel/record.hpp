// The channel record behind a File_Type handle. Internal to textio: users
// hold handles only, so the record can change without breaking them.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/types.hpp>

#include "textio/channel/platform/file_system.hpp"
#include "textio/channel/shared_status.hpp"
#include "textio/channel/utf8_columns.hpp"

namespace vesk::textio {

namespace detail {
struct Temp_File_Entry;

// A flag that any thread may read without a lock. A record is assigned only
// where no other thread sees it (the standard ones, at their set-up).
struct Atomic_Flag {
  std::atomic<bool> Value{false};
  constexpr Atomic_Flag() noexcept = default;
  Atomic_Flag(const Atomic_Flag& Other) noexcept
      : Value(Other.Value.load(std::memory_order_relaxed)) {}
  Atomic_Flag& operator=(const Atomic_Flag& Other) noexcept {
    Value.store(Other.Value.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }
  bool load(std::memory_order Order) const noexcept { return Value.load(Order); }
  void store(bool Set, std::memory_order Order) noexcept { Value.store(Set, Order); }
};
}  // namespace detail

// The channel record: the file part that the file layer handles for any
// channel, then the text part. What an operation changes (the counters, the
// bounds, the pending marks) is changed under the lock of Stream only
// (detail::Channel_Guard), the links of the chain and of the ring of sharers
// and the buffering under the global lock; what is set when the channel is
// opened stays as it is until it is closed, or reset (Stream, Mode,
// Is_Regular_File, Identity).
struct Text_AFCB {
  std::FILE* Stream = nullptr;
  const char* Name = nullptr;  // stored with a final NUL
  const char* Form = nullptr;
  File_Mode Mode = File_Mode::IN_FILE;
  bool Is_Regular_File = false;
  bool Is_Temporary = false;
  bool Is_Standard_Channel = false;
  bool Is_Text_Mode = false;
  Shared_Status_Type Shared_Status = Shared_Status_Type::YES;
  char Access_Kind = '\0';
  Text_AFCB* Next = nullptr;
  Text_AFCB* Prev = nullptr;

  Count Page = 1;
  Count Line = 1;
  Count Col = 1;
  Count Line_Length = Unbounded;
  Count Page_Length = Unbounded;
  File_Type Self_Handle;
  bool Line_Mark_Pending = false;
  bool Page_Mark_Pending = false;
  // With both flags: the page mark came alone, without a line mark before it
  // (the end of its line too), so that a block read gives back the bytes held.
  bool Page_Mark_Alone = false;
  // How Col counts (utf8_columns.hpp), and on output the UTF-8 sequence
  // under way, which may go on in the next operation.
  Encoding Text_Encoding = Encoding::BYTES;
  detail::Utf8_State Utf8;

  // The stream's buffering, and the buffer of ours it uses (null until one is
  // needed; shared by every channel over the stream, released with it).
  Buffering Buffer_Mode = Buffering::FULL;
  char* Buffer = nullptr;
  // A named file's LINE or FULL buffering waits for the channel's first read
  // or write, when the buffer is taken: a channel never used holds none. Only
  // ever set on a stream that no other channel shares.
  detail::Atomic_Flag Buffer_Deferred;
  // A temporary file's entry on Temp_Files, taken off when its file is gone.
  detail::Temp_File_Entry* Temp_Entry = nullptr;
  // The file under a named channel, which decides what is shared with whom;
  // unknown for the standard channels and those over the program's streams.
  detail::File_Identity Identity;
  // The other channels on the same file (or over the same stream, for one
  // that is not named), found through the table of open channels
  // (open_files.hpp); Key_Kind says under which key the channel is filed.
  Text_AFCB* Next_On_Key = nullptr;
  Text_AFCB* Prev_On_Key = nullptr;
  std::uint8_t Key_Kind = 0;
  // Whether Name is final. A named file's Name is made absolute at the open
  // and its folders are resolved when it is first asked for.
  bool Name_Resolved = true;
  // The other channels over the same Stream, a ring; null when there are none.
  Text_AFCB* Next_Sharer = nullptr;
  Text_AFCB* Prev_Sharer = nullptr;
  // The handle inside the Owned_File that owns the channel, if one does:
  // however the channel is closed, Close makes it null, so that the owner
  // does not close it again. Kept current by the owner's moves, under the
  // global lock.
  File_Type* Owner = nullptr;

  // Input: the byte read ahead of the operation under way, or EOF, or
  // No_Byte_Ahead; it goes back into the stream when the operation ends.
  static constexpr int No_Byte_Ahead = -2;
  int Byte_Ahead = No_Byte_Ahead;
  // The stream that input operations have read, once one has: the C library
  // may hold bytes of it in its buffer, which a change of buffering drops.
  std::FILE* Read_Stream = nullptr;

  // A named file on a platform whose text files store a line mark as 13 10
  // (only ever set there): the channel writes each byte 10 as 13 10 and reads
  // 13 10 as 10 (line_mark_translation.hpp).
  bool Is_CR_LF_Translated = false;
  // Input on such a file: a byte of the stream already taken from it, which
  // comes before what the stream holds. Within an operation, the byte after a
  // 13 that was not 10; between operations, a 13 read ahead whose next byte
  // went back into the stream; else No_Byte_Ahead.
  int Stored_Ahead = No_Byte_Ahead;
};

}  // namespace vesk::textio
