// Taking one identifier from a channel or a string: a letter, then letters,
// digits and single underscores between them, as far as the characters can
// form one. Internal to textio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vesk/textio/enumeration_fields.hpp>

#include "textio/channel/record.hpp"

namespace vesk::textio::detail {

enum class Identifier_Problem : std::uint8_t {
  None,
  End,             // only blanks and marks before the end: END_ERROR
  Not_Identifier,  // no letter where one begins, or an underscore where one ends
  No_Value,        // an identifier that names nothing in the table
};

// The words of a failure's reason for Problem.
std::string_view Problem_Words(Identifier_Problem Problem) noexcept;

// What was taken: a longer identifier is taken whole, its first Max_Name + 1
// characters kept, so that it names nothing (no name is longer than
// Max_Name), not the name its first Max_Name characters spell. For a refused
// one, the character that stopped it is kept after it, for the reason, but
// not taken.
struct Identifier_Text {
  std::size_t Length = 0;
  char Text[Max_Name + 2];
};

// Passes blanks, line and page marks, then takes the identifier. Under the
// caller's Input_Guard.
Identifier_Problem Read_Identifier(Text_AFCB& File, Identifier_Text& Identifier);

// The same on From, whose end is an end of file, without a raise: Start is
// where the identifier begins, Last the number of characters up to and
// including its last, or on a problem those passed and taken.
struct Identifier_Read {
  std::size_t Start;
  std::size_t Last;
  Identifier_Problem Problem;
};
Identifier_Read Read_Identifier(std::string_view From) noexcept;

}  // namespace vesk::textio::detail
