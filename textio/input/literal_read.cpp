#include "textio/input/literal_read.hpp"

#include <vesk/runtime/failure.hpp>

#include "textio/input/input_stream.hpp"

namespace vesk::textio::detail {
namespace {

constexpr bool Is_Mark(char C) noexcept {
  return C == Line_Mark || C == Page_Mark;
}

constexpr bool Is_Digit(int C) noexcept {
  return C >= '0' && C <= '9';
}

// Whether the scanner takes C: a digit in a run of digits without asking.
constexpr bool Takes(Literal_Scanner& Scanner, int C) noexcept {
  return (Is_Digit(C) && Scanner.Takes_Digits()) || Scanner.Accept(static_cast<char>(C));
}

// Takes the literal at the start of Text; returns its length.
std::size_t Scan_Text(const char* Text, std::size_t Length, Literal_Kind Kind,
                      Literal_Text& Literal) {
  Literal_Scanner scanner(Kind);
  std::size_t n = 0;
  while (n < Length && Takes(scanner, Text[n])) {
    if (n == Max_Literal) Raise_At(Failure_Kind::DATA_ERROR);
    Literal.Text[n] = Text[n];
    ++n;
  }
  if (!scanner.Complete()) Raise_At(Failure_Kind::DATA_ERROR);
  Literal.Length = n;
  Literal.Plain = scanner.Plain();
  return n;
}

}  // namespace

void Read_Literal(Text_AFCB& File, Literal_Kind Kind, int Width, Literal_Text& Literal) {
  if (Width > 0) {
    if (At_File_End(File)) Raise_At(Failure_Kind::END_ERROR);
    // Field: at most 255 characters, the widest Field.
    char field[255];
    std::size_t length = 0;
    for (int c; length < static_cast<std::size_t>(Width) && (c = Next_Char(File)) != No_Char;) {
      Take_Char(File);
      field[length++] = static_cast<char>(c);
    }
    std::size_t i = 0;
    while (i < length && Is_Blank(field[i])) ++i;
    i += Scan_Text(field + i, length - i, Kind, Literal);
    for (; i < length; ++i) {
      if (!Is_Blank(field[i])) Raise_At(Failure_Kind::DATA_ERROR);
    }
    return;
  }
  for (;;) {
    const int c = Next_Char(File);
    if (c == No_Char) {
      if (At_File_End(File)) Raise_At(Failure_Kind::END_ERROR);
      Pass_Line_End(File);
    } else if (Is_Blank(static_cast<char>(c))) {
      Take_Char(File);
    } else {
      break;
    }
  }
  Literal_Scanner scanner(Kind);
  std::size_t n = 0;
  for (int c = Next_Char(File); c != No_Char && Takes(scanner, c); c = Take_Then_Next(File)) {
    if (n == Max_Literal) Raise_At(Failure_Kind::DATA_ERROR);
    Literal.Text[n++] = static_cast<char>(c);
  }
  if (!scanner.Complete()) Raise_At(Failure_Kind::DATA_ERROR);
  Literal.Length = n;
  Literal.Plain = scanner.Plain();
}

std::size_t Read_Literal(std::string_view From, Literal_Kind Kind, Literal_Text& Literal) {
  std::size_t i = 0;
  while (i < From.size() && (Is_Blank(From[i]) || Is_Mark(From[i]))) ++i;
  if (i == From.size()) Raise_At(Failure_Kind::END_ERROR);
  return i + Scan_Text(From.data() + i, From.size() - i, Kind, Literal);
}

}  // namespace vesk::textio::detail
