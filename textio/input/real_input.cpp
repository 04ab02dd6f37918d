// Real Get: the literal taken by the shared reader, its syntax already
// checked, then rounded once, to nearest whatever the caller's mode.
// Decimal float and double literals go to std::from_chars, which rounds
// correctly and allocates nothing; based literals and long double, whose
// from_chars goes through strtold and the C locale where it exists at all,
// are rounded here exactly.
#include <charconv>
#include <limits>
#include <system_error>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_input.hpp>

#include "textio/input/exact_binary.hpp"
#include "textio/input/input_stream.hpp"
#include "textio/input/literal_get.hpp"
#include "textio/input/literal_problem.hpp"
#include "textio/input/literal_read.hpp"
#include "textio/input/literal_scan.hpp"
#include "textio/real/platform/unit_mode.hpp"

namespace vesk::textio::detail {
namespace {

// The decimal digits, without point or underscores, and an exponent that
// puts the point back: "12.5E1" becomes "125e0". From_Chars_Text: digits +
// 'e' + exponent sign + at most 6 exponent digits = 767 + 1 + 1 + 6.
constexpr std::size_t From_Chars_Text = Max_Literal + 8;

// Not inlined: its text is not on the stack of the based and long double
// reads, nor of a failure raised after it.
template <typename T>
[[gnu::noinline]] bool Decimal_From_Chars(const Literal_Parts& Parts, long Scale, T& Item) {
  char text[From_Chars_Text];
  std::size_t n = 0;
  for (std::size_t i = 0; i < Parts.Digit_Count; ++i)
    text[n++] = static_cast<char>('0' + Parts.Digits[i]);
  text[n++] = 'e';
  const auto [end, error] = std::to_chars(text + n, text + sizeof text, Scale);
  (void)error;
  T value{};
  const auto result = std::from_chars(text, end, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Past the largest value, or so small that it rounds to zero: which of
    // the two is plain from where the first digit stands.
    if (static_cast<long>(Parts.Digit_Count) + Scale > 0) return false;
    value = T(0);
  }
  Item = value;
  return true;
}

template <typename T>
Literal_Problem Real_Of(const Literal_Text& Literal, T& Item) noexcept {
  // The caller's rounding, precision and traps would change the digits'
  // value: the conversion has its own mode, and gives the caller's back.
  const Nearest_Mode<T> mode;
  if constexpr (!std::is_same_v<T, long double>) {
    // A decimal literal without underscores is from_chars' own syntax but
    // for a leading sign; only a value out of its range needs the parts.
    if (Literal.Plain) {
      const char* text = Literal.Text;
      const char* const end = text + Literal.Length;
      const bool negative = *text == '-';
      if (*text == '+' || *text == '-') ++text;
      T value{};
      const auto result = std::from_chars(text, end, value);
      if (result.ec == std::errc() && result.ptr == end) {
        Item = negative ? -value : value;
        return Literal_Problem::None;
      }
    }
  }
  Literal_Parts parts;
  Split_Literal(Literal.Text, Literal.Length, parts);
  if (parts.Base_Too_Large || parts.Base < 2) return Literal_Problem::Bad_Base;
  for (std::size_t i = 0; i < parts.Digit_Count; ++i) {
    if (parts.Digits[i] >= parts.Base) return Literal_Problem::Bad_Digit;
  }
  const long scale = parts.Exponent - static_cast<long>(parts.Fraction_Digits);
  T value{};
  bool fits = true;
  if (parts.Digit_Count == 0) {
    value = T(0);
  } else if constexpr (!std::is_same_v<T, long double>) {
    if (parts.Base == 10) {
      fits = Decimal_From_Chars(parts, scale, value);
    } else {
      fits = Round_To_Binary(parts.Digits, parts.Digit_Count, parts.Base, scale, value) ==
             Rounded_Range::In_Range;
    }
  } else {
    fits = Round_To_Binary(parts.Digits, parts.Digit_Count, parts.Base, scale, value) ==
           Rounded_Range::In_Range;
  }
  // Past the largest finite value, of either sign.
  if (!fits) return parts.Negative ? Literal_Problem::Below_Range : Literal_Problem::Above_Range;
  Item = parts.Negative ? -value : value;
  return Literal_Problem::None;
}

template <typename T>
void Get_Real(File_Type File, T& Item, int Width, Check_Location Where) {
  Get_Literal<Literal_Kind::Real, Real_Of<T>>(File, Item, Width, Where);
}

template <typename T>
Parse_Result Parse_Real(std::string_view From, T& Item) noexcept {
  return Parse_Literal<Literal_Kind::Real, Real_Of<T>>(From, Item);
}

template <typename T>
void Get_Real(std::string_view From, T& Item, std::size_t& Last, Check_Location Where) {
  Get_Literal<Literal_Kind::Real, Real_Of<T>>(From, Item, Last, Where);
}

}  // namespace
}  // namespace vesk::textio::detail

namespace vesk::textio {

using detail::Current_In;
using detail::Get_Real;
using detail::Selected;

void Get(File_Type File, float& Item, Field Width) {
  Get_Real(File, Item, Width, Check_Location::current());
}
void Get(File_Type File, double& Item, Field Width) {
  Get_Real(File, Item, Width, Check_Location::current());
}
void Get(File_Type File, long double& Item, Field Width) {
  Get_Real(File, Item, Width, Check_Location::current());
}
void Get(float& Item, Field Width) {
  Get_Real(Selected(Current_In), Item, Width, Check_Location::current());
}
void Get(double& Item, Field Width) {
  Get_Real(Selected(Current_In), Item, Width, Check_Location::current());
}
void Get(long double& Item, Field Width) {
  Get_Real(Selected(Current_In), Item, Width, Check_Location::current());
}
void Get(std::string_view From, float& Item, std::size_t& Last) {
  Get_Real(From, Item, Last, Check_Location::current());
}
void Get(std::string_view From, double& Item, std::size_t& Last) {
  Get_Real(From, Item, Last, Check_Location::current());
}
void Get(std::string_view From, long double& Item, std::size_t& Last) {
  Get_Real(From, Item, Last, Check_Location::current());
}

Parse_Result Parse(std::string_view From, float& Item) noexcept {
  return detail::Parse_Real(From, Item);
}
Parse_Result Parse(std::string_view From, double& Item) noexcept {
  return detail::Parse_Real(From, Item);
}
Parse_Result Parse(std::string_view From, long double& Item) noexcept {
  return detail::Parse_Real(From, Item);
}

}  // namespace vesk::textio
