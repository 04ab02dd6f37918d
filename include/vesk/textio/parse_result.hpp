// What Parse gives back, in the shape of std::from_chars_result: how far it
// read and, on a failure, its kind and reason. Nothing is thrown.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vesk/export.hpp>
#include <vesk/runtime/failure.hpp>

namespace vesk::textio {

struct VESK_TEXTIO_API Parse_Result {
  // On success, the number of characters of the text up to and including
  // the literal's last, as Get's Last; on a failure, those passed and taken
  // before it was seen.
  std::size_t Last = 0;
  // Empty on success; else the kind of failure that Get would raise:
  // DATA_ERROR, or END_ERROR for nothing but blanks and marks.
  std::optional<Failure_Kind> Kind;
  // Empty on success; else what was wrong, the words of that failure's
  // reason: "not a literal", "past the largest short".
  std::string_view Reason;

  explicit operator bool() const noexcept { return !Kind; }
};

// Raises the failure that Get's string form raises where Parse gave Result
// on From: Result's kind (DATA_ERROR, END_ERROR), its reason words and the
// offending text of From quoted, as in "not a literal: \"abc\"". For a
// caller that parses, then finds a failure it cannot handle.
[[noreturn]] VESK_TEXTIO_API void Raise_Parse_Failure(
    const Parse_Result& Result, std::string_view From,
    Check_Location Where = Check_Location::current());

namespace detail {
// The words of a value past a type's range, "past the largest short", as
// Parse_Result's Reason gives them: for the library's reads and for the
// inline ones of the headers alike.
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
// Members of a class rather than variable templates, which GCC would export
// from a shared library whatever its default visibility.
template <typename T>
struct Range_Text {
  static constexpr auto Above =
      Joined<Above_Prefix.size() + Type_Name<T>().size()>(Above_Prefix, Type_Name<T>());
  static constexpr auto Below =
      Joined<Below_Prefix.size() + Type_Name<T>().size()>(Below_Prefix, Type_Name<T>());
};
// The words of a value below T's lowest or past its largest.
template <typename T>
constexpr std::string_view Range_Words(bool Below) noexcept {
  return Below ? std::string_view(Range_Text<T>::Below.data(), Range_Text<T>::Below.size())
               : std::string_view(Range_Text<T>::Above.data(), Range_Text<T>::Above.size());
}

}  // namespace detail

}  // namespace vesk::textio
