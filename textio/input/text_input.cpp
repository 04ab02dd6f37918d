// Reading characters and lines, and passing line and page ends. Each
// operation takes the channel's lock once, after its checks; a form without
// a channel reads the current input once, at the call.
#include <vesk/textio/text_input.hpp>

#include "textio/input/input_stream.hpp"

namespace vesk::textio {

using detail::At_File_End;
using detail::At_Line_End;
using detail::At_Page_End;
using detail::Check_Read_Status;
using detail::Current_In;
using detail::Input_Guard;
using detail::Next_Char;
using detail::No_Char;
using detail::Pass_Line_End;
using detail::Selected;
using detail::Take_Char;

namespace detail {
namespace {

// A character after any marks; nothing is taken at the end of the file.
char Get_Char(Text_AFCB& File) {
  for (;;) {
    const int c = Next_Char(File);
    if (c != No_Char) {
      Take_Char(File);
      return static_cast<char>(c);
    }
    if (At_File_End(File)) Raise_At(Failure_Kind::END_ERROR, Failure_Reason{"end of the file"});
    Pass_Line_End(File);
  }
}

void Skip_Lines(Text_AFCB& File, Count Spacing) {
  for (Count i = 0; i < Spacing; ++i) {
    bool taken = false;
    while (Next_Char(File) != No_Char) {
      Read_Byte(File);
      taken = true;
    }
    // Where only marks are left, the file has ended (End_Of_File): unless
    // this line has characters read, which the end of the file ends.
    if (At_File_End(File) && File.Col == 1 && !taken)
      Raise_At(Failure_Kind::END_ERROR, Failure_Reason{"end of the file"});
    Pass_Line_End(File);
  }
}

}  // namespace

void Skip_To_Col(Text_AFCB& File, Count To) {
  if (To == File.Col && File.Utf8.Expected == 0) return;
  const Byte_Ahead_Returned ahead(File);
  // The next character read is to stand in column To, on this line or a
  // later one. On a UTF-8 channel a character's rest is taken with it: the
  // channel stops only before a byte that starts a column.
  for (;;) {
    if (At_Line_End(File)) {
      if (At_File_End(File)) Raise_At(Failure_Kind::END_ERROR, Failure_Reason{"end of the file"});
      Pass_Line_End(File);
      continue;
    }
    detail::Cut_Utf8_Sequence_Before(File, Next_Char(File));
    if (File.Col == To && File.Utf8.Expected == 0) return;
    Take_Char(File);
  }
}

void Skip_To_Line(Text_AFCB& File, Count To) {
  const Byte_Ahead_Returned ahead(File);
  while (File.Line != To) Skip_Lines(File, 1);
}

}  // namespace detail

void Set_Input(File_Type File) {
  Check_Read_Status(File);
  Current_In.store(File, std::memory_order_release);
}

void Get(File_Type File, char& Item) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  Item = detail::Get_Char(f);
}

void Get(char& Item) {
  Get(Selected(Current_In), Item);
}

void Get(File_Type File, std::span<char> Item) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  for (char& c : Item) c = detail::Get_Char(f);
}

void Get(std::span<char> Item) {
  Get(Selected(Current_In), Item);
}

void Get_Line(File_Type File, std::span<char> Item, std::size_t& Last) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  Last = 0;
  if (Item.empty()) return;
  if (At_File_End(f)) Raise_At(Failure_Kind::END_ERROR, Failure_Reason{"end of the file"});
  for (;;) {
    // The characters in the stream's buffer in one step, the rest one by one.
    Last += detail::Take_Line_In_Place(f, Item.data() + Last, Item.size() - Last);
    if (Last == Item.size()) return;
    const int c = Next_Char(f);
    if (c == No_Char) break;
    Take_Char(f);
    Item[Last++] = static_cast<char>(c);
  }
  Pass_Line_End(f);
}

void Get_Line(std::span<char> Item, std::size_t& Last) {
  Get_Line(Selected(Current_In), Item, Last);
}

void Skip_Line(File_Type File, Positive_Count Spacing) {
  if (Spacing < 1)
    Raise_At(Failure_Kind::CONSTRAINT_ERROR, Failure_Reason{"spacing below 1"}, Explicit_Raise);
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  detail::Skip_Lines(f, Spacing);
}

void Skip_Line(Positive_Count Spacing) {
  Skip_Line(Selected(Current_In), Spacing);
}

void Skip_Page(File_Type File) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  // As for Skip_Line: the end of the file ends a line with characters read.
  if (At_File_End(f) && f.Col == 1)
    Raise_At(Failure_Kind::END_ERROR, Failure_Reason{"end of the file"});
  for (;;) {
    while (Next_Char(f) != No_Char) detail::Read_Byte(f);
    if (At_Page_End(f)) break;
    Pass_Line_End(f);
  }
  // The page mark, or the end of the file that ends the last page.
  if (f.Page == detail::Count_Last) [[unlikely]]
    detail::Raise_Count_Past_Last("page");
  if (!f.Line_Mark_Pending && detail::Peek_Byte(f) != EOF) detail::Read_Marks_Ahead(f);
  f.Line_Mark_Pending = false;
  f.Page_Mark_Pending = false;
  ++f.Page;
  f.Line = 1;
  f.Col = 1;
  f.Utf8 = detail::Utf8_State{};
}

void Skip_Page() {
  Skip_Page(Selected(Current_In));
}

bool End_Of_Line(File_Type File) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  return At_Line_End(f);
}

bool End_Of_Line() {
  return End_Of_Line(Selected(Current_In));
}

bool End_Of_Page(File_Type File) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  return At_Page_End(f);
}

bool End_Of_Page() {
  return End_Of_Page(Selected(Current_In));
}

bool End_Of_File(File_Type File) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  return At_File_End(f);
}

bool End_Of_File() {
  return End_Of_File(Selected(Current_In));
}

void Look_Ahead(File_Type File, char& Item, bool& End_Of_Line) {
  Check_Read_Status(File);
  Text_AFCB& f = *File.Record();
  Input_Guard guard(f);
  const int c = Next_Char(f);
  End_Of_Line = c == No_Char;
  if (!End_Of_Line) Item = static_cast<char>(c);
}

void Look_Ahead(char& Item, bool& End_Of_Line) {
  Look_Ahead(Selected(Current_In), Item, End_Of_Line);
}

}  // namespace vesk::textio
