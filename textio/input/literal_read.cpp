#include "textio/input/literal_read.hpp"

#include <cstring>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/parse_result.hpp>

#include "textio/input/input_stream.hpp"
#include "textio/input/plain_literal.hpp"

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

// Takes the literal at the start of Text, of Length characters; Taken is
// then the number of characters taken.
Literal_Problem Scan_Text(const char* Text, std::size_t Length, Literal_Kind Kind,
                          Literal_Text& Literal, std::size_t& Taken) noexcept {
  // A plain literal is taken whole, without the machine.
  const Plain_Literal plain = Kind == Literal_Kind::Integer
                                  ? Scan_Plain<Literal_Kind::Integer>(Text, Text, Text + Length)
                                  : Scan_Plain<Literal_Kind::Real>(Text, Text, Text + Length);
  if (plain.Last != 0) {
    std::memcpy(Literal.Text, Text, plain.Last);
    Literal.Length = plain.Last;
    Literal.Plain = true;
    if (Kind == Literal_Kind::Integer) {
      // A real's value is read from the copy, which is quick enough beside
      // its rounding.
      Literal.Scan = plain;
      const auto in_copy = [&](const char* P) { return P ? Literal.Text + (P - Text) : nullptr; };
      Literal.Scan.First = in_copy(plain.First);
      Literal.Scan.End = in_copy(plain.End);
      Literal.Scan.Start = in_copy(plain.Start);
      Literal.Scan.Point = in_copy(plain.Point);
    }
    Taken = plain.Last;
    return Literal_Problem::None;
  }
  Literal.Scan.Last = 0;
  Literal_Scanner scanner(Kind);
  std::size_t n = 0;
  while (n < Length && Takes(scanner, Text[n])) {
    if (n == Max_Literal) {
      Taken = n;
      return Literal_Problem::Too_Long;
    }
    Literal.Text[n] = Text[n];
    ++n;
  }
  Taken = n;
  if (!scanner.Complete()) return Literal_Problem::Not_A_Literal;
  Literal.Length = n;
  Literal.Plain = scanner.Plain();
  return Literal_Problem::None;
}

// Width 0, taken in place: the blanks and marks before the literal, then the
// literal, scanned in the stream's buffer and taken from it in one step. What
// stops short of a whole literal that ends inside the buffer (the buffer's
// end, the end of the file, a literal refused, a counter at its last) is left
// to the byte-by-byte road, from where this stopped; false then. A run of
// marks is passed only where a byte follows it in the buffer: then the file
// does not end with it.
bool Read_In_Place(Text_AFCB& File, Literal_Kind Kind, Literal_Text& Literal) {
  const Buffered_Input in = Bytes_In_Place(File);
  const char* const text = in.Next;
  const std::size_t size = in.Size;
  // The counters in registers, which the buffer's bytes could otherwise alias.
  Count col = File.Col;
  Count line = File.Line;
  Count page = File.Page;
  std::size_t i = 0;
  bool read = false;
  while (i < size) {
    const char c = text[i];
    if (Is_Blank(c)) {
      if (col == Count_Last) break;
      ++col;
      ++i;
      continue;
    }
    if (Is_Mark(c)) {
      // A line mark, a page mark, or a line mark and the page mark after it.
      const bool line_then_page = c == Line_Mark && i + 1 < size && text[i + 1] == Page_Mark;
      const std::size_t marks = line_then_page ? 2 : 1;
      if (i + marks >= size) break;
      const bool new_page = c == Page_Mark || line_then_page;
      if (new_page ? page == Count_Last : line == Count_Last) break;
      col = 1;
      if (new_page) {
        line = 1;
        ++page;
      } else {
        ++line;
      }
      i += marks;
      continue;
    }
    std::size_t taken = 0;
    if (Scan_Text(text + i, size - i, Kind, Literal, taken) == Literal_Problem::None &&
        taken < size - i && col + static_cast<long long>(taken) <= Count_Last) {
      col += static_cast<Count>(taken);
      i += taken;
      read = true;
    }
    break;
  }
  File.Col = col;
  File.Line = line;
  File.Page = page;
  Take_In_Place(File, i);
  return read;
}

[[noreturn]] void Raise_Problem(Literal_Problem Problem, std::string_view Text) {
  Raise_Literal_Problem(Problem, Problem_Words<int>(Problem), Text);
}

}  // namespace

void Raise_Literal_Problem(Literal_Problem Problem, std::string_view Words, std::string_view Text,
                           Check_Location Where) {
  Raise_At(Problem_Kind(Problem), Failure_Reason{Words, Text}, {}, Where);
}

void Read_Literal(Text_AFCB& File, Literal_Kind Kind, int Width, Literal_Text& Literal) {
  if (Width > 0) {
    if (At_File_End(File)) Raise_Problem(Literal_Problem::End, {});
    // Field: at most 255 characters, the widest Field.
    char field[255];
    std::size_t length = 0;
    for (int c; length < static_cast<std::size_t>(Width) && (c = Next_Char(File)) != No_Char;) {
      Take_Char(File);
      field[length++] = static_cast<char>(c);
    }
    std::size_t i = 0;
    while (i < length && Is_Blank(field[i])) ++i;
    const std::string_view text(field + i, length - i);
    std::size_t taken = 0;
    const Literal_Problem problem = Scan_Text(field + i, length - i, Kind, Literal, taken);
    if (problem != Literal_Problem::None) Raise_Problem(problem, text);
    for (i += taken; i < length; ++i) {
      if (!Is_Blank(field[i])) Raise_Problem(Literal_Problem::Not_Blanks, text);
    }
    return;
  }
  if (Read_In_Place(File, Kind, Literal)) return;
  // Taken character by character: what a scan in place found is not this.
  Literal.Scan.Last = 0;
  for (;;) {
    const int c = Next_Char(File);
    if (c == No_Char) {
      if (At_File_End(File)) Raise_Problem(Literal_Problem::End, {});
      Pass_Line_End(File);
    } else if (Is_Blank(static_cast<char>(c))) {
      Take_Char(File);
    } else {
      break;
    }
  }
  Literal_Scanner scanner(Kind);
  std::size_t n = 0;
  int c = Next_Char(File);
  Cut_Utf8_Sequence_Before(File, c);
  for (; c != No_Char && Takes(scanner, c); c = Take_Then_Next(File)) {
    if (n == Max_Literal) Raise_Problem(Literal_Problem::Too_Long, {Literal.Text, n});
    Literal.Text[n++] = static_cast<char>(c);
  }
  if (!scanner.Complete()) [[unlikely]] {
    // What was taken, and the character that stopped it, which is not.
    if (c != No_Char && n < Max_Literal) Literal.Text[n++] = static_cast<char>(c);
    Raise_Problem(Literal_Problem::Not_A_Literal, {Literal.Text, n});
  }
  Literal.Length = n;
  Literal.Plain = scanner.Plain();
}

Literal_Read Read_Literal(std::string_view From, Literal_Kind Kind,
                          Literal_Text& Literal) noexcept {
  std::size_t i = 0;
  while (i < From.size() && (Is_Blank(From[i]) || Is_Mark(From[i]))) ++i;
  if (i == From.size()) return {i, Literal_Problem::End};
  std::size_t taken = 0;
  const Literal_Problem problem = Scan_Text(From.data() + i, From.size() - i, Kind, Literal, taken);
  return {i + taken, problem};
}

std::string_view Offending_Text(std::string_view From) noexcept {
  std::size_t i = 0;
  while (i < From.size() && (Is_Blank(From[i]) || Is_Mark(From[i]))) ++i;
  std::size_t end = i;
  while (end < From.size() && !Is_Blank(From[end]) && !Is_Mark(From[end])) ++end;
  return {From.data() + i, end - i};
}

}  // namespace vesk::textio::detail

namespace vesk::textio {

void Raise_Parse_Failure(const Parse_Result& Result, std::string_view From, Check_Location Where) {
  Raise_At(Result.Kind.value_or(Failure_Kind::DATA_ERROR),
           Failure_Reason{Result.Reason, detail::Offending_Text(From)}, {}, Where);
}

}  // namespace vesk::textio
