// The reading side of a channel: bytes from its stream, one byte of
// look-ahead held in the record for the length of an operation, and the
// line and page marks read ahead and held in the record's pending flags.
// Every step here runs under the caller's Input_Guard (or Channel_Guard and
// Byte_Ahead_Returned). Internal to textio.
//
// A line ends at a line mark (10), at a page mark (12), which also ends the
// page, or at the end of the file; a page mark right after a line mark ends
// the page of that line. The end of the file ends the last line and page.
#pragma once

#include <cerrno>
#include <cstdio>
#include <vesk/runtime/failure.hpp>

#include "textio/channel/file_layer.hpp"
#include "textio/channel/platform/stream_buffer.hpp"

namespace vesk::textio::detail {

inline constexpr int Line_Mark = '\n';
inline constexpr int Page_Mark = '\f';
// What Next_Char gives at the end of a line (and of the file).
inline constexpr int No_Char = -1;

// As Check_Write_Status: the location is the operation's own.
inline void Check_Read_Status(File_Type File, Check_Location Where = Check_Location::current()) {
  if (!File) [[unlikely]]
    Raise_Not_Open(Where);
  if (File.Record()->Mode != File_Mode::IN_FILE) [[unlikely]]
    Raise_Open_For_Output(Where);
  Buffer_On_First_Use(*File.Record());
}

// A failed read of File's stream: DEVICE_ERROR, raised once. The error
// flag is cleared, so that a transient failure (EAGAIN, EINTR) does not
// turn the later reads and the real end of the file into failures too.
[[noreturn]] inline void Raise_Read_Failure(Text_AFCB& File) {
  const int error = errno;
  std::clearerr(File.Stream);
  Raise_Refused("read refused", error);
}

// The next byte of the stream, or EOF at its end; a failed read is
// DEVICE_ERROR. The stream's unlocked read: the caller's guard holds its
// lock whenever another thread may run.
inline int Read_Byte(Text_AFCB& File) {
  if (File.Byte_Ahead != Text_AFCB::No_Byte_Ahead) {
    const int c = File.Byte_Ahead;
    File.Byte_Ahead = Text_AFCB::No_Byte_Ahead;
    return c;
  }
  if constexpr (Stores_Line_Mark_As_CR_LF) {
    if (File.Is_CR_LF_Translated) return Read_Translated(File);
  }

  // Standard input about to wait for more bytes: what standard output holds
  // back goes out first, so that a prompt is seen. Only when the stream's
  // buffer is empty, the test that its read makes anyway, and never for a
  // regular file, which does not wait.
  if (Read_Goes_To_Descriptor(File.Stream) && File.Is_Standard_Channel && !File.Is_Regular_File &&
      Standard_Output_Buffered.load(std::memory_order_relaxed)) [[unlikely]]
    Flush_Standard_Output();
  const int c = Unlocked_Getc(File.Stream);
  if (c == EOF && std::ferror(File.Stream)) [[unlikely]]
    Raise_Read_Failure(File);
  return c;
}

// The next byte, left to be read: held in the record until the operation
// ends (Byte_Ahead_Returned), rather than pushed back into the stream for
// every look.
inline int Peek_Byte(Text_AFCB& File) {
  if (File.Byte_Ahead == Text_AFCB::No_Byte_Ahead) File.Byte_Ahead = Read_Byte(File);
  return File.Byte_Ahead;
}

// Gives the byte read ahead back to the stream (its one byte of push-back)
// when the scope is left, however it is left: between operations the stream
// stands where the channel does, for stdio and for other channels over it.
class Byte_Ahead_Returned {
 public:
  explicit Byte_Ahead_Returned(Text_AFCB& File) noexcept : file_(File) {}
  ~Byte_Ahead_Returned() {
    // The stream has been read, translated or not (Set_Buffering asks).
    file_.Read_Stream = file_.Stream;
    if constexpr (Stores_Line_Mark_As_CR_LF) {
      if (file_.Is_CR_LF_Translated) {
        Return_Translated_Ahead(file_);
        return;
      }
    }
    if (file_.Byte_Ahead >= 0) std::ungetc(file_.Byte_Ahead, file_.Stream);
    file_.Byte_Ahead = Text_AFCB::No_Byte_Ahead;
  }
  Byte_Ahead_Returned(const Byte_Ahead_Returned&) = delete;
  Byte_Ahead_Returned& operator=(const Byte_Ahead_Returned&) = delete;

 private:
  Text_AFCB& file_;
};

// The bytes that the channel can take straight from its stream's buffer,
// with no read per byte: none while a byte is held ahead or marks are
// pending, and none on a translated channel, whose bytes are not the
// stream's. Taken with Take_In_Place, which moves the stream on as that many
// reads would, so that the stream still stands where the channel does.
inline Buffered_Input Bytes_In_Place(Text_AFCB& File) noexcept {
  if constexpr (Stores_Line_Mark_As_CR_LF) {
    if (File.Is_CR_LF_Translated) return {nullptr, 0};
  }
  // A UTF-8 character under way (only ever on a UTF-8 channel) goes on byte
  // by byte: the runs in place start with none, and count no late bytes.
  if (File.Byte_Ahead != Text_AFCB::No_Byte_Ahead || File.Line_Mark_Pending ||
      File.Utf8.Expected != 0)
    return {nullptr, 0};
  return Buffered_Bytes(File.Stream);
}

inline void Take_In_Place(Text_AFCB& File, std::size_t Count) noexcept {
  if (Count != 0) Take_Buffered(File.Stream, Count);
}

// Takes up to Size characters of the current line straight from the stream's
// buffer into To, and gives their number: it stops at a mark, at the
// buffer's end, and before the column would pass its last, where the byte by
// byte road takes over.
inline std::size_t Take_Line_In_Place(Text_AFCB& File, char* To, std::size_t Size) noexcept {
  const Buffered_Input in = Bytes_In_Place(File);
  std::size_t n = in.Size < Size ? in.Size : Size;
  const auto room = static_cast<std::size_t>(Count_Last - File.Col);
  if (n > room) n = room;
  std::size_t taken = 0;
  while (taken < n && in.Next[taken] != Line_Mark && in.Next[taken] != Page_Mark) {
    To[taken] = in.Next[taken];
    ++taken;
  }
  if (File.Text_Encoding == Encoding::UTF8) [[unlikely]]
    File.Col += static_cast<Count>(Utf8_Columns(File.Utf8, To, taken));
  else
    File.Col += static_cast<Count>(taken);
  Take_In_Place(File, taken);
  return taken;
}

// What an input operation holds: the channel's lock, and the byte read
// ahead given back before the lock is let go.
class Input_Guard {
 public:
  explicit Input_Guard(Text_AFCB& File) noexcept : lock_(File), ahead_(File) {}

 private:
  Channel_Guard lock_;
  Byte_Ahead_Returned ahead_;
};

// Takes the line mark or bare page mark that comes next into the pending
// flags, with a page mark that follows a line mark.
inline void Read_Marks_Ahead(Text_AFCB& File) {
  const int c = Read_Byte(File);
  bool page = c == Page_Mark;
  if (!page) {
    try {
      page = Peek_Byte(File) == Page_Mark;
    } catch (...) {
      // A failed read of what follows takes nothing: the line mark goes
      // back, so that its page mark is still looked for with it.
      File.Byte_Ahead = c;
      throw;
    }
  }
  File.Line_Mark_Pending = true;
  File.Page_Mark_Alone = c == Page_Mark;
  if (page) {
    if (c != Page_Mark) Read_Byte(File);
    File.Page_Mark_Pending = true;
  }
}

// The next character of the current line, not taken; No_Char at the end of
// the line.
inline int Next_Char(Text_AFCB& File) {
  if (File.Line_Mark_Pending) return No_Char;
  const int c = Peek_Byte(File);
  return c == Line_Mark || c == Page_Mark || c == EOF ? No_Char : c;
}

// Ends the UTF-8 sequence under way: its continuation bytes, counted as none
// so far, count a column each.
inline void Cut_Utf8_Sequence(Text_AFCB& File) {
  const std::uint8_t late = Utf8_Late(File.Utf8);
  if (late > Count_Last - File.Col) [[unlikely]]
    Raise_Count_Past_Last("column");
  File.Col += late;
  File.Utf8 = Utf8_State{};
}

// Ends the sequence under way unless Next (a byte, or No_Char) continues
// it: Col is then true for the character that Next starts.
inline void Cut_Utf8_Sequence_Before(Text_AFCB& File, int Next) {
  if (File.Utf8.Expected != 0 &&
      (Next == No_Char || !Utf8_Continues(File.Utf8, static_cast<unsigned char>(Next))))
      [[unlikely]]
    Cut_Utf8_Sequence(File);
}

// The byte that Next_Char gave, on a UTF-8 channel: a column at a lead byte
// or a malformed one, none at a continuation byte, as on output.
[[gnu::noinline]] inline void Take_Utf8_Char(Text_AFCB& File) {
  Utf8_State state = File.Utf8;
  const unsigned columns =
      Utf8_Step_Columns(Utf8_Next(state, static_cast<unsigned char>(Peek_Byte(File))));
  if (columns > static_cast<unsigned>(Count_Last - File.Col)) [[unlikely]]
    Raise_Count_Past_Last("column");
  Read_Byte(File);
  File.Col += static_cast<Count>(columns);
  File.Utf8 = state;
}

// Takes the character that Next_Char gave.
inline void Take_Char(Text_AFCB& File) {
  if (File.Text_Encoding == Encoding::UTF8) [[unlikely]]
    return Take_Utf8_Char(File);
  if (File.Col == Count_Last) [[unlikely]]
    Raise_Count_Past_Last("column");
  Read_Byte(File);
  ++File.Col;
}

// Takes the character that Next_Char gave, and gives the next one as
// Next_Char would: the step of a loop over the characters of a line.
// Each byte one column: for ASCII characters, after Cut_Utf8_Sequence_Before.
inline int Take_Then_Next(Text_AFCB& File) {
  if (File.Col == Count_Last) [[unlikely]]
    Raise_Count_Past_Last("column");
  ++File.Col;
  // The byte taken is the one held ahead: the next comes from the stream.
  File.Byte_Ahead = Text_AFCB::No_Byte_Ahead;
  const int c = Peek_Byte(File);
  return c == Line_Mark || c == Page_Mark || c == EOF ? No_Char : c;
}

inline bool At_Line_End(Text_AFCB& File) {
  return Next_Char(File) == No_Char;
}

// At the end of the line, before nothing or a page mark: the end of a page.
inline bool At_Page_End(Text_AFCB& File) {
  if (!File.Line_Mark_Pending) {
    const int c = Peek_Byte(File);
    if (c == EOF) return true;
    if (c != Line_Mark && c != Page_Mark) return false;
    Read_Marks_Ahead(File);
  }
  return File.Page_Mark_Pending || Peek_Byte(File) == EOF;
}

// Nothing but marks before the end of the file: at most a line mark and a
// page mark.
inline bool At_File_End(Text_AFCB& File) {
  if (!File.Line_Mark_Pending) {
    const int c = Peek_Byte(File);
    if (c == EOF) return true;
    if (c != Line_Mark && c != Page_Mark) return false;
    Read_Marks_Ahead(File);
  }
  return Peek_Byte(File) == EOF;
}

// Passes the end of the current line, at which the channel stands: Line one
// up and Col 1, or a new page. At the end of the file it only counts the
// line.
inline void Pass_Line_End(Text_AFCB& File) {
  if (!File.Line_Mark_Pending && Peek_Byte(File) != EOF) Read_Marks_Ahead(File);
  const bool page = File.Page_Mark_Pending;
  if (page ? File.Page == Count_Last : File.Line == Count_Last) [[unlikely]]
    Raise_Count_Past_Last(page ? "page" : "line");
  File.Line_Mark_Pending = false;
  File.Page_Mark_Pending = false;
  File.Col = 1;
  File.Utf8 = Utf8_State{};
  if (page) {
    File.Line = 1;
    ++File.Page;
  } else {
    ++File.Line;
  }
}

}  // namespace vesk::textio::detail
