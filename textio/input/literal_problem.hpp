// What can be wrong with the text that a numeric Get or Parse reads, and the
// words that say so in a failure's reason. Internal to textio.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/parse_result.hpp>

namespace vesk::textio::detail {

enum class Literal_Problem : std::uint8_t {
  None,
  End,            // only blanks and marks before the end: END_ERROR
  Not_A_Literal,  // what begins a literal does not end one
  Too_Long,       // longer than Max_Literal
  Not_Blanks,     // a field of a Width with more than blanks after the literal
  Bad_Base,       // a base outside 2 .. 16
  Bad_Digit,      // a digit not below the base
  Above_Range,    // past the type's largest value
  Below_Range,    // below the type's lowest value
};

template <typename T>
constexpr std::string_view Problem_Words(Literal_Problem Problem) noexcept {
  switch (Problem) {
    case Literal_Problem::None:
      return {};
    case Literal_Problem::End:
      return "nothing but blanks and marks before the end";
    case Literal_Problem::Not_A_Literal:
      return "not a literal";
    case Literal_Problem::Too_Long:
      return "literal longer than 767 characters";
    case Literal_Problem::Not_Blanks:
      return "more than blanks after the literal";
    case Literal_Problem::Bad_Base:
      return "base outside 2 .. 16";
    case Literal_Problem::Bad_Digit:
      return "digit not below the base";
    case Literal_Problem::Above_Range:
      return Range_Words<T>(false);
    case Literal_Problem::Below_Range:
      return Range_Words<T>(true);
  }
  return {};
}

constexpr Failure_Kind Problem_Kind(Literal_Problem Problem) noexcept {
  return Problem == Literal_Problem::End ? Failure_Kind::END_ERROR : Failure_Kind::DATA_ERROR;
}

}  // namespace vesk::textio::detail
