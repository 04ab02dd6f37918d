// Writing to a channel: characters, strings, fields, line and page marks, and
// the counters and bounds that go with them. Each operation takes the
// channel's lock once, after its checks, and does its work with the unlocked
// steps below; a form without a channel reads the current output once, at the
// call.
#include <cerrno>
#include <cstring>
#include <vesk/textio/channel.hpp>

#include "textio/channel/file_layer.hpp"
#include "textio/channel/platform/file_system.hpp"

namespace vesk::textio {

using detail::Channel_Guard;
using detail::Check_File_Open;
using detail::Check_Write_Status;
using detail::Count_Last;
using detail::Current_Out;
using detail::New_Line_Marks;
using detail::Put_Char;
using detail::Putc;
using detail::Raise_Count_Past_Last;
using detail::Raise_Refused;
using detail::Selected;
using detail::Utf8_Next;
using detail::Utf8_State;
using detail::Utf8_Step;
using detail::Write_Buf;

namespace detail {

namespace {

// Columns that Col cannot take: the counter would pass Count_Last.
inline bool Past_Last(Count Col, Count More) noexcept {
  return More > Count_Last - Col;
}

// The byte of a UTF-8 channel: only a byte that starts a column may end a
// full line, so that a character's bytes stay together.
[[gnu::noinline]] void Put_Utf8_Char(Text_AFCB& File, char Item) {
  Utf8_State state = File.Utf8;
  const Utf8_Step step = Utf8_Next(state, static_cast<unsigned char>(Item));
  if (step.Late != 0) {
    // The cut sequence is over, whatever comes of this byte.
    if (Past_Last(File.Col, step.Late)) [[unlikely]]
      Raise_Count_Past_Last("column");
    File.Col += step.Late;
    File.Utf8 = Utf8_State{};
  }
  if (step.Starts_Column) {
    if (File.Line_Length != Unbounded && File.Col > File.Line_Length) New_Line_Marks(File, 1);
    if (File.Col == Count_Last) [[unlikely]]
      Raise_Count_Past_Last("column");
    Putc(static_cast<unsigned char>(Item), File);
    ++File.Col;
  } else {
    Putc(static_cast<unsigned char>(Item), File);
  }
  File.Utf8 = state;
}

}  // namespace

void Put_Char(Text_AFCB& File, char Item) {
  if (File.Text_Encoding == Encoding::UTF8) return Put_Utf8_Char(File, Item);
  // A full line is ended only when the next character comes.
  if (File.Line_Length != Unbounded && File.Col > File.Line_Length) New_Line_Marks(File, 1);
  if (File.Col == Count_Last) [[unlikely]]
    Raise_Count_Past_Last("column");
  Putc(static_cast<unsigned char>(Item), File);
  ++File.Col;
}

void New_Line_Marks(Text_AFCB& File, Count Spacing) {
  for (Count i = 0; i < Spacing; ++i) {
    if (File.Line == Count_Last) [[unlikely]]
      Raise_Count_Past_Last("line");
    Putc('\n', File);
    ++File.Line;
    if (File.Page_Length != Unbounded && File.Line > File.Page_Length) {
      if (File.Page == Count_Last) [[unlikely]]
        Raise_Count_Past_Last("page");
      Putc('\f', File);
      File.Line = 1;
      ++File.Page;
    }
  }
  File.Col = 1;
  File.Utf8 = Utf8_State{};
}

}  // namespace detail

namespace {

// On a bounded line any character may be the one that ends the line.
void Put_Chars(Text_AFCB& File, std::string_view Item) {
  for (char c : Item) Put_Char(File, c);
}

// An unbounded UTF-8 line: one block, and Col moves by its characters.
[[gnu::noinline]] void Put_Utf8_Block(Text_AFCB& File, std::string_view Item) {
  Utf8_State state = File.Utf8;
  const std::size_t columns = detail::Utf8_Columns(state, Item.data(), Item.size());
  if (columns > static_cast<std::size_t>(Count_Last - File.Col)) [[unlikely]]
    Raise_Count_Past_Last("column");
  Write_Buf(File, Item.data(), Item.size());
  File.Col += static_cast<Count>(columns);
  File.Utf8 = state;
}

inline void Put_String(Text_AFCB& File, std::string_view Item) {
  if (File.Line_Length != Unbounded) return Put_Chars(File, Item);
  if (File.Text_Encoding == Encoding::UTF8) return Put_Utf8_Block(File, Item);
  // Marks inside the string are ordinary characters here: one block, and
  // only Col moves.
  if (Item.size() > static_cast<std::size_t>(Count_Last - File.Col)) [[unlikely]]
    Raise_Count_Past_Last("column");
  Write_Buf(File, Item.data(), Item.size());
  File.Col += static_cast<Count>(Item.size());
}

// A field is never split: it goes on this line if it fits, else on a fresh
// one, else nowhere.
[[noreturn]] [[gnu::noinline]] void Raise_Longer_Than_Line(
    Check_Location Where = Check_Location::current()) {
  Raise_At(Failure_Kind::LAYOUT_ERROR, Failure_Reason{"field longer than the line length"}, {},
           Where);
}

inline void Check_On_One_Line(Text_AFCB& f, std::size_t Length) {
  if (f.Line_Length == Unbounded) return;
  auto line_length = static_cast<std::size_t>(f.Line_Length);
  if (Length > line_length) [[unlikely]]
    Raise_Longer_Than_Line();
  if (static_cast<std::size_t>(f.Col) + Length > line_length + 1) New_Line_Marks(f, 1);
}

// A line-buffered stream hands each line over as it ends, also where the C
// library does not do it itself.
inline void Line_Ended(Text_AFCB& File) {
  if (File.Buffer_Mode == Buffering::LINE && !detail::Flush_Ended_Line(File.Stream)) [[unlikely]]
    Raise_Refused("flush refused", errno);
}

void New_Page_Marks(Text_AFCB& File) {
  if (File.Page == Count_Last) [[unlikely]]
    Raise_Count_Past_Last("page");
  // The first line of a page gets its line mark even when empty.
  if (File.Col != 1 || File.Line == 1) Putc('\n', File);
  Putc('\f', File);
  ++File.Page;
  File.Line = 1;
  File.Col = 1;
  File.Utf8 = Utf8_State{};
}

}  // namespace

void Put(File_Type File, char Item) {
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  Put_Char(f, Item);
}

void Put(char Item) {
  Put(Selected(Current_Out), Item);
}

void Put(File_Type File, std::string_view Item) {
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  Put_String(f, Item);
}

void Put(std::string_view Item) {
  Put(Selected(Current_Out), Item);
}

void Put_Line(File_Type File, std::string_view Item) {
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  if (f.Line_Length != Unbounded) {
    Put_String(f, Item);
    New_Line_Marks(f, 1);
    return Line_Ended(f);
  }

  // The text and its marks go out as one block; a longer text first sends
  // all but its last Max_Staged characters on their own.
  constexpr std::size_t Max_Staged = 512;
  // Max_Staged characters + line mark + page mark = 512 + 1 + 1 = 514.
  char staged[Max_Staged + 2];
  static_assert(sizeof staged == 514);

  if (f.Line == Count_Last) [[unlikely]]
    Raise_Count_Past_Last("line");
  Count line = f.Line + 1;
  Count page = f.Page;
  bool page_mark = false;
  if (f.Page_Length != Unbounded && line > f.Page_Length) {
    if (page == Count_Last) [[unlikely]]
      Raise_Count_Past_Last("page");
    page_mark = true;
    line = 1;
    ++page;
  }

  std::size_t head = Item.size() > Max_Staged ? Item.size() - Max_Staged : 0;
  std::size_t used = Item.size() - head;
  if (used != 0) std::memcpy(staged, Item.data() + head, used);
  staged[used++] = '\n';
  if (page_mark) staged[used++] = '\f';

  f.Line = line;
  f.Page = page;
  Write_Buf(f, Item.data(), head);
  Write_Buf(f, staged, used);
  f.Col = 1;
  f.Utf8 = detail::Utf8_State{};
  Line_Ended(f);
}

void Put_Line(std::string_view Item) {
  Put_Line(Selected(Current_Out), Item);
}

void New_Line(File_Type File, Positive_Count Spacing) {
  if (Spacing < 1)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"spacing below 1"}, Explicit_Raise);
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  New_Line_Marks(f, Spacing);
  Line_Ended(f);
}

void New_Line(Positive_Count Spacing) {
  New_Line(Selected(Current_Out), Spacing);
}

void New_Page(File_Type File) {
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  New_Page_Marks(f);
  Line_Ended(f);
}

void New_Page() {
  New_Page(Selected(Current_Out));
}

namespace {

// Put_Item after its checks: inlined in both its callers, so that Put_Item
// itself makes no further call.
[[gnu::always_inline]] inline void Put_Field_Item(Text_AFCB& File, std::string_view Str) {
  Channel_Guard guard(File);
  Check_On_One_Line(File, Str.size());
  Put_String(File, Str);
}

}  // namespace

void Put_Item(File_Type File, std::string_view Str) {
  Check_Write_Status(File);
  Put_Field_Item(*File.Record(), Str);
}

void detail::Put_Checked_Item(Text_AFCB& File, std::string_view Str) {
  Put_Field_Item(File, Str);
}

void Set_Line_Length(File_Type File, Count To) {
  if (To < 0)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"length below 0"}, Explicit_Raise);
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  f.Line_Length = To;
}

void Set_Line_Length(Count To) {
  Set_Line_Length(Selected(Current_Out), To);
}

void Set_Page_Length(File_Type File, Count To) {
  if (To < 0)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"length below 0"}, Explicit_Raise);
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  f.Page_Length = To;
}

void Set_Page_Length(Count To) {
  Set_Page_Length(Selected(Current_Out), To);
}

void Set_Encoding(File_Type File, Encoding To) {
  if (To != Encoding::BYTES && To != Encoding::UTF8)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"no such encoding"}, Explicit_Raise);
  Check_File_Open(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  f.Text_Encoding = To;
  f.Utf8 = detail::Utf8_State{};
}

Encoding Encoding_Of(File_Type File) {
  Check_File_Open(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  return f.Text_Encoding;
}

namespace {

// A counter or a bound as it stands between two operations.
Count Read_Under_Lock(Text_AFCB& File, const Count& Field) {
  Channel_Guard guard(File);
  return Field;
}

}  // namespace

Count Line_Length(File_Type File) {
  Check_Write_Status(File);
  return Read_Under_Lock(*File.Record(), File.Record()->Line_Length);
}

Count Line_Length() {
  return Line_Length(Selected(Current_Out));
}

Count Page_Length(File_Type File) {
  Check_Write_Status(File);
  return Read_Under_Lock(*File.Record(), File.Record()->Page_Length);
}

Count Page_Length() {
  return Page_Length(Selected(Current_Out));
}

Count Col(File_Type File) {
  Check_File_Open(File);
  return Read_Under_Lock(*File.Record(), File.Record()->Col);
}

Count Col() {
  return Col(Selected(Current_Out));
}

Count Line(File_Type File) {
  Check_File_Open(File);
  return Read_Under_Lock(*File.Record(), File.Record()->Line);
}

Count Line() {
  return Line(Selected(Current_Out));
}

Count Page(File_Type File) {
  Check_File_Open(File);
  return Read_Under_Lock(*File.Record(), File.Record()->Page);
}

Count Page() {
  return Page(Selected(Current_Out));
}

void Set_Col(File_Type File, Positive_Count To) {
  if (To < 1)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"column below 1"}, Explicit_Raise);
  Check_File_Open(File);
  Text_AFCB& f = *File.Record();
  // It reads or writes in either mode.
  detail::Buffer_On_First_Use(f);
  Channel_Guard guard(f);
  // On input: skipping to the column (text_input.cpp).
  if (f.Mode == File_Mode::IN_FILE) return detail::Skip_To_Col(f, To);
  if (f.Line_Length != Unbounded && To > f.Line_Length)
    Raise_At(Failure_Kind::LAYOUT_ERROR, Failure_Reason{"column past the line length"});
  if (To < f.Col) New_Line_Marks(f, 1);
  while (f.Col < To) Put_Char(f, ' ');
}

void Set_Col(Positive_Count To) {
  Set_Col(Selected(Current_Out), To);
}

void Set_Line(File_Type File, Positive_Count To) {
  if (To < 1)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"line below 1"}, Explicit_Raise);
  Check_File_Open(File);
  Text_AFCB& f = *File.Record();
  // It reads or writes in either mode.
  detail::Buffer_On_First_Use(f);
  Channel_Guard guard(f);
  if (f.Mode == File_Mode::IN_FILE) return detail::Skip_To_Line(f, To);
  if (To == f.Line) return;
  if (f.Page_Length != Unbounded && To > f.Page_Length)
    Raise_At(Failure_Kind::LAYOUT_ERROR, Failure_Reason{"line past the page length"});
  if (To < f.Line) New_Page_Marks(f);
  while (f.Line < To) New_Line_Marks(f, 1);
}

void Set_Line(Positive_Count To) {
  Set_Line(Selected(Current_Out), To);
}

void Flush(File_Type File) {
  Check_Write_Status(File);
  Text_AFCB& f = *File.Record();
  Channel_Guard guard(f);
  if (std::fflush(f.Stream) != 0) Raise_Refused("flush refused", errno);
}

void Flush() {
  Flush(Selected(Current_Out));
}

std::string_view Name(File_Type File) {
  Check_File_Open(File);
  return detail::Full_Name_Of(*File.Record());
}

File_Mode Mode(File_Type File) {
  Check_File_Open(File);
  return File.Record()->Mode;
}

bool Is_Open(File_Type File) noexcept {
  return static_cast<bool>(File);
}

}  // namespace vesk::textio
