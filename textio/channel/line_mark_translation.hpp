// The line marks of a channel whose stream stores them as 13 10
// (Text_AFCB::Is_CR_LF_Translated, only ever set on a platform whose text
// files do): each byte 10 written is stored as 13 10, and 13 10 read back is
// the byte 10. A 13 before anything else, and the byte 26, are characters
// like any other. The steps of file_layer.hpp and input_stream.hpp come here
// only where Stores_Line_Mark_As_CR_LF, under the caller's guard. Internal to
// textio.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <vesk/runtime/failure.hpp>

#include "textio/channel/channel_guard.hpp"
#include "textio/channel/platform/line_marks.hpp"
#include "textio/channel/record.hpp"

namespace vesk::textio::detail {

// One write of bytes as stored; a refused one is DEVICE_ERROR.
inline void Write_Stored(Text_AFCB& File, const char* Block, std::size_t Size) {
  if (Stream_Write(Block, Size, File.Stream) != 1) [[unlikely]]
    Raise_At(Failure_Kind::DEVICE_ERROR, Failure_Reason{"write refused", {}, errno});
}

inline void Write_Stored_Line_Mark(Text_AFCB& File) {
  Write_Stored(File, "\r\n", 2);
}

// Block with each 10 stored as 13 10, staged in a buffer of its own and
// written in as few writes as it fills. A refused write raises DEVICE_ERROR
// and the caller counts nothing of the block, as when one write of the whole
// block comes up short; what went out before it stays written.
inline void Write_Translated(Text_AFCB& File, const char* Block, std::size_t Size) {
  char staged[512];
  std::size_t used = 0;
  for (std::size_t i = 0; i < Size; ++i) {
    if (used > sizeof staged - 2) {
      Write_Stored(File, staged, used);
      used = 0;
    }
    if (Block[i] == '\n') staged[used++] = '\r';
    staged[used++] = Block[i];
  }
  if (used != 0) Write_Stored(File, staged, used);
}

// The stream's next byte, or EOF at its end; a failed read is DEVICE_ERROR,
// raised once: the error flag is cleared, so that a failure that passes does
// not turn the later reads and the real end of the file into failures too.
inline int Stream_Byte(Text_AFCB& File) {
  const int c = Unlocked_Getc(File.Stream);
  if (c == EOF && std::ferror(File.Stream)) [[unlikely]] {
    const int error = errno;
    std::clearerr(File.Stream);
    Raise_At(Failure_Kind::DEVICE_ERROR, Failure_Reason{"read refused", {}, error});
  }
  return c;
}

// The next byte as written: 13 10 is 10. The byte after a 13 that is not 10
// is held in the record and read next, since the stream's one byte of
// push-back is the look-ahead's.
inline int Read_Translated(Text_AFCB& File) {
  int c = File.Stored_Ahead;
  if (c != Text_AFCB::No_Byte_Ahead) {
    File.Stored_Ahead = Text_AFCB::No_Byte_Ahead;
  } else {
    c = Stream_Byte(File);
  }
  if (c != '\r') return c;
  // Kept should the next read fail: the next try starts at the 13 again.
  File.Stored_Ahead = '\r';
  const int next = Stream_Byte(File);
  File.Stored_Ahead = Text_AFCB::No_Byte_Ahead;
  if (next == '\n') return '\n';
  if (next != EOF) File.Stored_Ahead = next;
  return '\r';
}

// At the end of an operation: the bytes read ahead go back, so that the
// stream stands where the channel does, in its one byte of push-back. Only
// a 13 read ahead with the byte after it held cannot: that byte goes back
// into the stream and the 13 stays in the record, before it.
inline void Return_Translated_Ahead(Text_AFCB& File) {
  const int ahead = File.Byte_Ahead;
  File.Byte_Ahead = Text_AFCB::No_Byte_Ahead;
  if (File.Stored_Ahead == Text_AFCB::No_Byte_Ahead) {
    if (ahead >= 0) std::ungetc(ahead, File.Stream);
    return;
  }
  std::ungetc(File.Stored_Ahead, File.Stream);
  File.Stored_Ahead = ahead >= 0 ? ahead : Text_AFCB::No_Byte_Ahead;
}

}  // namespace vesk::textio::detail
