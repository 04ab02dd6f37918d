// Taking the characters of one numeric literal from a channel or a string,
// as far as they can form one. Internal to textio.
#pragma once

#include <cstddef>
#include <string_view>
#include <vesk/runtime/failure.hpp>

#include "textio/channel/record.hpp"
#include "textio/input/literal_problem.hpp"
#include "textio/input/literal_scan.hpp"
#include "textio/input/plain_literal.hpp"

namespace vesk::textio::detail {

struct Literal_Text {
  std::size_t Length = 0;
  bool Plain = false;  // decimal, without underscores (Literal_Scanner::Plain)
  // What the one-pass scan found, where it took the literal (Last not 0),
  // its pointers into Text: the value need not be read from the digits again.
  Plain_Literal Scan;
  char Text[Max_Literal];
};

// Width 0: passes blanks, line and page marks, then takes the longest run of
// characters that begins a literal (END_ERROR at the end of the file).
// Width above 0: takes up to Width characters of the current line, which
// must be blanks, a literal, blanks. DATA_ERROR unless a whole literal was
// taken, with what was taken in its reason. Under the caller's Channel_Guard.
void Read_Literal(Text_AFCB& File, Literal_Kind Kind, int Width, Literal_Text& Literal);

// The same on From, treated as a file whose end is the string's end, and
// without a raise: Last is the number of characters up to and including the
// literal's last, or on a problem those passed and taken. Returned whole, in
// two registers.
struct Literal_Read {
  std::size_t Last;
  Literal_Problem Problem;
};
Literal_Read Read_Literal(std::string_view From, Literal_Kind Kind, Literal_Text& Literal) noexcept;

// What a reason quotes of a string that Read_Literal refused: from the first
// character after blanks and marks to the next blank or mark.
std::string_view Offending_Text(std::string_view From) noexcept;

// A DATA_ERROR or END_ERROR for Problem, the offending text in its reason.
[[noreturn]] void Raise_Literal_Problem(Literal_Problem Problem, std::string_view Words,
                                        std::string_view Text,
                                        Check_Location Where = Check_Location::current());

}  // namespace vesk::textio::detail
