// Taking the characters of one numeric literal from a channel or a string,
// as far as they can form one. Internal to textio.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/channel/record.hpp"
#include "textio/input/literal_scan.hpp"

namespace vesk::textio::detail {

struct Literal_Text {
  std::size_t Length = 0;
  bool Plain = false;  // decimal, without underscores (Literal_Scanner::Plain)
  char Text[Max_Literal];
};

// Width 0: passes blanks, line and page marks, then takes the longest run of
// characters that begins a literal (END_ERROR at the end of the file).
// Width above 0: takes up to Width characters of the current line, which
// must be blanks, a literal, blanks. DATA_ERROR unless a whole literal was
// taken. Under the caller's Channel_Guard.
void Read_Literal(Text_AFCB& File, Literal_Kind Kind, int Width, Literal_Text& Literal);

// The same on From, treated as a file whose end is the string's end: returns
// the number of characters up to and including the literal's last.
std::size_t Read_Literal(std::string_view From, Literal_Kind Kind, Literal_Text& Literal);

}  // namespace vesk::textio::detail
