// Blocks of bytes on a channel: written and read as they are, under the
// channel's lock, with the counters moved by the bytes. Text and blocks share
// the record's counters and what a text read holds ahead, so that they mix on
// one channel with every byte once and in order.
#include <algorithm>
#include <cerrno>
#include <vesk/textio/text_streams.hpp>

#include "textio/channel/file_layer.hpp"
#include "textio/channel/platform/file_system.hpp"
#include "textio/input/input_stream.hpp"

namespace vesk::textio {

using detail::Channel_Guard;
using detail::Check_Read_Status;
using detail::Check_Write_Status;
using detail::Count_Last;
using detail::Raise_Count_Past_Last;
using detail::Selected;

namespace {

struct Counters {
  Count Col, Line, Page;
};

// A UTF-8 sequence under way ends where a block starts: the continuation
// bytes it counted as none count a column each.
Counters Counters_Of(const Text_AFCB& File) {
  const Count late = detail::Utf8_Late(File.Utf8);
  if (late > Count_Last - File.Col) [[unlikely]]
    Raise_Count_Past_Last("column");
  return {File.Col + late, File.Line, File.Page};
}

void Set_Counters(Text_AFCB& File, const Counters& At) {
  File.Col = At.Col;
  File.Line = At.Line;
  File.Page = At.Page;
  // A block's bytes each count a column: no UTF-8 character goes on across it.
  File.Utf8 = {};
}

// Line and page bounds play no part: a block is never broken.
inline void Count_Byte(Counters& At, std::byte Byte) {
  if (Byte == std::byte{'\n'}) {
    if (At.Line == Count_Last) [[unlikely]]
      Raise_Count_Past_Last("line");
    ++At.Line;
    At.Col = 1;
  } else if (Byte == std::byte{'\f'}) {
    if (At.Page == Count_Last) [[unlikely]]
      Raise_Count_Past_Last("page");
    ++At.Page;
    At.Line = 1;
    At.Col = 1;
  } else {
    if (At.Col == Count_Last) [[unlikely]]
      Raise_Count_Past_Last("column");
    ++At.Col;
  }
}

// How many bytes, whatever they are, can be counted from At: each moves one
// counter up by one at most.
std::size_t Countable(const Counters& At) {
  return static_cast<std::size_t>(Count_Last - std::max({At.Col, At.Line, At.Page}));
}

// Counted before it is taken: a byte that would pass a counter's last value
// stays where it is.
void Give(Text_AFCB& File, int Byte, std::span<std::byte> Item, std::size_t& Last) {
  Counters at = Counters_Of(File);
  Count_Byte(at, static_cast<std::byte>(Byte));
  Set_Counters(File, at);
  Item[Last++] = static_cast<std::byte>(Byte);
}

// What a text read holds: the line mark and page mark of a line's end, the
// byte looked at ahead, and on a translated channel a stored byte before the
// stream's own.
void Give_Held(Text_AFCB& File, std::span<std::byte> Item, std::size_t& Last) {
  if (File.Line_Mark_Pending) {
    if (!File.Page_Mark_Alone) {
      if (Last == Item.size()) return;
      Give(File, detail::Line_Mark, Item, Last);
      if (!File.Page_Mark_Pending) {
        File.Line_Mark_Pending = false;
      } else {
        // What is held now is a page mark alone, the end of its line too.
        File.Page_Mark_Alone = true;
      }
    }
    if (File.Line_Mark_Pending) {
      if (Last == Item.size()) return;
      Give(File, detail::Page_Mark, Item, Last);
      File.Line_Mark_Pending = false;
      File.Page_Mark_Pending = false;
    }
  }
  if (File.Byte_Ahead != Text_AFCB::No_Byte_Ahead && Last < Item.size()) {
    // Given back to the stream at the end of every input operation, so not
    // held here; taken first should that change.
    if (File.Byte_Ahead >= 0) Give(File, File.Byte_Ahead, Item, Last);
    File.Byte_Ahead = Text_AFCB::No_Byte_Ahead;
  }
  if constexpr (detail::Stores_Line_Mark_As_CR_LF) {
    if (File.Stored_Ahead != Text_AFCB::No_Byte_Ahead && Last < Item.size()) {
      Give(File, File.Stored_Ahead, Item, Last);
      File.Stored_Ahead = Text_AFCB::No_Byte_Ahead;
    }
  }
}

// Up to Item.size() - Last more bytes into Item from Last on, under the
// caller's Channel_Guard; fewer only at the end of the file. Nothing is left
// held ahead in the record, so there is nothing to give back when it ends:
// what a text read left held and the block did not take stays as it was.
void Read_Block(Text_AFCB& File, std::span<std::byte> Item, std::size_t& Last) {
  // The stream has been read (Set_Buffering asks).
  File.Read_Stream = File.Stream;
  Give_Held(File, Item, Last);
  while (Last < Item.size()) {
    Counters at = Counters_Of(File);
    const std::size_t countable = Countable(at);
    if (countable == 0) [[unlikely]] {
      // A counter at its last value: the next byte is looked at first.
      const int c = std::getc(File.Stream);
      if (c == EOF) {
        if (std::ferror(File.Stream)) detail::Raise_Read_Failure(File);
        return;
      }
      try {
        Give(File, c, Item, Last);
      } catch (...) {
        std::ungetc(c, File.Stream);
        throw;
      }
      continue;
    }
    // Standard input about to wait: what standard output holds back goes
    // out first, so that a prompt is seen.
    if (File.Is_Standard_Channel && !File.Is_Regular_File &&
        detail::Standard_Output_Buffered.load(std::memory_order_relaxed))
      detail::Flush_Standard_Output();
    const std::size_t wanted = std::min(Item.size() - Last, countable);
    const std::size_t got = std::fread(Item.data() + Last, 1, wanted, File.Stream);
    for (std::size_t i = 0; i < got; ++i) Count_Byte(at, Item[Last + i]);
    Last += got;
    Set_Counters(File, at);
    if (got < wanted) {
      if (std::ferror(File.Stream)) detail::Raise_Read_Failure(File);
      return;
    }
  }
}

void Write_Block(Text_AFCB& File, std::span<const std::byte> Item) {
  // Counted before it is written, so that a block that would pass a
  // counter's last value is not written; committed once it is.
  Counters at = Counters_Of(File);
  for (const std::byte b : Item) Count_Byte(at, b);
  // Untranslated on every channel: a block is bytes, not text.
  if (!Item.empty() && detail::Stream_Write(reinterpret_cast<const char*>(Item.data()), Item.size(),
                                            File.Stream) != 1) [[unlikely]]
    detail::Raise_Refused("write refused", errno);
  const bool line_ended = at.Line != File.Line || at.Page != File.Page;
  Set_Counters(File, at);
  // A line-buffered stream hands each line over as it ends.
  if (line_ended && File.Buffer_Mode == Buffering::LINE && !detail::Flush_Ended_Line(File.Stream))
      [[unlikely]]
    detail::Raise_Refused("flush refused", errno);
}

}  // namespace

void Write(File_Type File, std::span<const std::byte> Item) {
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  Write_Block(f, Item);
}

void Write(std::span<const std::byte> Item) {
  Write(Selected(detail::Current_Out), Item);
}

void Read(File_Type File, std::span<std::byte> Item, std::size_t& Last) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  Last = 0;
  Read_Block(f, Item, Last);
}

void Read(std::span<std::byte> Item, std::size_t& Last) {
  Read(Selected(detail::Current_In), Item, Last);
}

void Read_Exactly(File_Type File, std::span<std::byte> Item) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  std::size_t last = 0;
  Read_Block(f, Item, last);
  if (last < Item.size()) Raise_At(Failure_Kind::END_ERROR, Failure_Reason{"end of the file"});
}

void Read_Exactly(std::span<std::byte> Item) {
  Read_Exactly(Selected(detail::Current_In), Item);
}

}  // namespace vesk::textio
