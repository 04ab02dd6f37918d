// Real Get: the literal taken by the shared reader, its syntax already
// checked, then rounded once, to nearest whatever the caller's mode.
// Decimal float and double literals are rounded by std::from_chars where
// the standard library has it, else exactly (decimal_rounding.hpp); based
// literals and long double, whose from_chars goes through strtold and the C
// locale where it exists at all, are rounded here exactly.
#include <limits>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_input.hpp>

#include "textio/input/decimal_rounding.hpp"
#include "textio/input/exact_binary.hpp"
#include "textio/input/input_stream.hpp"
#include "textio/input/literal_get.hpp"
#include "textio/input/literal_problem.hpp"
#include "textio/input/literal_read.hpp"
#include "textio/input/literal_scan.hpp"
#include "textio/real/platform/unit_mode.hpp"

namespace vesk::textio::detail {
namespace {

template <typename T>
Literal_Problem Real_Of(const Literal_Text& Literal, T& Item) noexcept {
  // The caller's rounding, precision and traps would change the digits'
  // value: the conversion has its own mode, and gives the caller's back.
  const Nearest_Mode<T> mode;
  if constexpr (!std::is_same_v<T, long double>) {
    // A decimal literal without underscores, but for a leading sign, may
    // be read as it stands.
    if (Literal.Plain) {
      const char* text = Literal.Text;
      const char* const end = text + Literal.Length;
      const bool negative = *text == '-';
      if (*text == '+' || *text == '-') ++text;
      T value{};
      if (decimal_rounding::Read_Plain(text, end, value)) {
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
      fits = decimal_rounding::Round(parts, scale, value) == Rounded_Range::In_Range;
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
