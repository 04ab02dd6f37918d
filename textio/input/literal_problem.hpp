// What can be wrong with the text that a numeric Get or Parse reads, and the
// words that say so in a failure's reason. Internal to textio.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vesk/runtime/failure.hpp>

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
constexpr std::string_view Type_Name() noexcept {
  if constexpr (std::is_same_v<T, signed char>)
    return "signed char";
  else if constexpr (std::is_same_v<T, unsigned char>)
    return "unsigned char";
  else if constexpr (std::is_same_v<T, short>)
    return "short";
  else if constexpr (std::is_same_v<T, unsigned short>)
    return "unsigned short";
  else if constexpr (std::is_same_v<T, int>)
    return "int";
  else if constexpr (std::is_same_v<T, unsigned>)
    return "unsigned int";
  else if constexpr (std::is_same_v<T, long>)
    return "long";
  else if constexpr (std::is_same_v<T, unsigned long>)
    return "unsigned long";
  else if constexpr (std::is_same_v<T, long long>)
    return "long long";
  else if constexpr (std::is_same_v<T, unsigned long long>)
    return "unsigned long long";
  else if constexpr (std::is_same_v<T, float>)
    return "float";
  else if constexpr (std::is_same_v<T, double>)
    return "double";
  else if constexpr (std::is_same_v<T, long double>)
    return "long double";
  else
    return "the type";
}

// "past the largest short", made once at compile time for each type, so
// that a reason needs no buffer.
template <std::size_t N>
constexpr std::array<char, N> Joined(std::string_view A, std::string_view B) noexcept {
  std::array<char, N> text{};
  std::size_t i = 0;
  for (char c : A) text[i++] = c;
  for (char c : B) text[i++] = c;
  return text;
}
inline constexpr std::string_view Above_Prefix = "past the largest ";
inline constexpr std::string_view Below_Prefix = "below the lowest ";
template <typename T>
inline constexpr auto Above_Text =
    Joined<Above_Prefix.size() + Type_Name<T>().size()>(Above_Prefix, Type_Name<T>());
template <typename T>
inline constexpr auto Below_Text =
    Joined<Below_Prefix.size() + Type_Name<T>().size()>(Below_Prefix, Type_Name<T>());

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
      return {Above_Text<T>.data(), Above_Text<T>.size()};
    case Literal_Problem::Below_Range:
      return {Below_Text<T>.data(), Below_Text<T>.size()};
  }
  return {};
}

constexpr Failure_Kind Problem_Kind(Literal_Problem Problem) noexcept {
  return Problem == Literal_Problem::End ? Failure_Kind::END_ERROR : Failure_Kind::DATA_ERROR;
}

}  // namespace vesk::textio::detail
