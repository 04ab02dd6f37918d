/*
 * Takes one identifier off a channel, or finds its bounds in a string, after passing blanks and
 * marks. Both readers ask the same rule whether the next character extends the identifier, so they
 * stop at the same place. The channel reader consumes characters and copies them to the caller's
 * buffer; the string reader returns offsets alone. A bad identifier comes back as a problem value,
 * which the caller turns into a failure.
 */
#include "textio/enumeration/identifier_read.hpp"

#include "textio/input/input_stream.hpp"
#include "textio/input/literal_scan.hpp"

namespace vesk::textio::detail {
namespace {

constexpr bool Is_Mark(char C) noexcept {
  return C == Line_Mark || C == Page_Mark;
}

// Whether C extends an identifier of Taken characters whose last was an
// underscore or not: "a__b" stops at its second underscore.
constexpr bool Extends(char C, std::size_t Taken, bool After_Underscore) noexcept {
  if (Taken == 0) return Is_Letter(C);
  if (C == '_') return !After_Underscore;
  return Is_Identifier_Char(C);
}

}  // namespace

std::string_view Problem_Words(Identifier_Problem Problem) noexcept {
  switch (Problem) {
    case Identifier_Problem::None:
      return {};
    case Identifier_Problem::End:
      return "nothing but blanks and marks before the end";
    case Identifier_Problem::Not_Identifier:
      return "not an identifier";
    case Identifier_Problem::No_Value:
      return "identifier that names no value";
  }
  return {};
}

Identifier_Problem Read_Identifier(Text_AFCB& File, Identifier_Text& Identifier) {
  for (;;) {
    const int c = Next_Char(File);
    if (c == No_Char) {
      // No_Char stands for a line end as well as the file's end, so the file's end is ruled out
      // before the line end is passed.
      if (At_File_End(File)) return Identifier_Problem::End;
      Pass_Line_End(File);
    } else if (Is_Blank(static_cast<char>(c))) {
      Take_Char(File);
    } else {
      break;
    }
  }
  std::size_t n = 0;
  bool after_underscore = false;
  int c = Next_Char(File);
  Cut_Utf8_Sequence_Before(File, c);
  for (; c != No_Char && Extends(static_cast<char>(c), n, after_underscore);
       c = Take_Then_Next(File)) {
    // Appends at Length, which must come in as 0. Characters 1 to 256 are kept and later ones only
    // taken, which leaves the last place of Text for the character added below.
    if (n <= Max_Name) Identifier.Text[Identifier.Length++] = static_cast<char>(c);
    after_underscore = c == '_';
    ++n;
  }
  if (n == 0 || after_underscore) {
    if (c != No_Char) Identifier.Text[Identifier.Length++] = static_cast<char>(c);
    return Identifier_Problem::Not_Identifier;
  }
  return Identifier_Problem::None;
}

Identifier_Read Read_Identifier(std::string_view From) noexcept {
  std::size_t i = 0;
  while (i < From.size() && (Is_Blank(From[i]) || Is_Mark(From[i]))) ++i;
  // An empty From ends here too, with both offsets 0.
  if (i == From.size()) return {i, i, Identifier_Problem::End};
  const std::size_t start = i;
  bool after_underscore = false;
  for (; i < From.size() && Extends(From[i], i - start, after_underscore); ++i)
    after_underscore = From[i] == '_';
  // "ab_" is refused with Last 3, "1a" with Start and Last both 0.
  const bool complete = i != start && !after_underscore;
  return {start, i, complete ? Identifier_Problem::None : Identifier_Problem::Not_Identifier};
}

}  // namespace vesk::textio::detail
