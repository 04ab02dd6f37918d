// Real Get: the literal taken by the shared reader, its syntax already
// checked, then rounded once, to nearest whatever the caller's mode.
// A plain float or double literal, of a string or a channel, is rounded
// from its digits as read, in the unit where both factors are exact, else by
// a 128-bit power of five (decimal_product.hpp); what those cannot decide,
// and the other decimal literals, are rounded by std::from_chars where the
// standard library has it, else exactly (decimal_rounding.hpp). A plain long
// double literal goes from its digits, in one or two limbs where they are
// at most 38, straight to the rounding of decimal_binary.hpp, without the
// full reader's split; based literals, and
// long doubles, whose from_chars goes through strtold and the C locale where
// it exists at all, are rounded here.
#include <bit>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <version>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_input.hpp>

#include "textio/input/decimal_binary.hpp"
#include "textio/input/decimal_product.hpp"
#include "textio/input/decimal_rounding.hpp"
#include "textio/input/exact_binary.hpp"
#include "textio/input/input_stream.hpp"
#include "textio/input/literal_get.hpp"
#include "textio/input/literal_problem.hpp"
#include "textio/input/literal_read.hpp"
#include "textio/input/literal_scan.hpp"
#include "textio/input/plain_literal.hpp"
#include "textio/real/platform/unit_mode.hpp"

namespace vesk::textio::detail {
namespace {

static_assert(std::numeric_limits<double>::digits == 53 &&
              std::numeric_limits<float>::digits == 24 && Exact_Tens<double> == 22);

// Where the significand and 10^Scale are both exact in double, their
// product or quotient, rounded once by the unit, is the nearest double. A
// float is rounded from it: the same float as from the literal, unless the
// double lies just halfway between two floats, where the literal itself
// may lie to either side; those, and all others, go to from_chars.
template <typename T>
bool Exact_Product(const Plain_Literal& Plain, T& Value) noexcept {
  // Not on an x87 unit without SSE, which rounds to a wider format first.
  if constexpr (!Rounds_In_Unit<double>) {
    return false;
  } else {
    constexpr std::uint64_t Exact_Significand = std::uint64_t{1} << 53;
    constexpr long Exact_Powers = Exact_Tens<double>;
    if (Plain.Digits > 19 || Plain.Significand > Exact_Significand || Plain.Scale < -Exact_Powers ||
        Plain.Scale > Exact_Powers)
      return false;
    // Below 2^63, as a signed value: one conversion instruction.
    const auto m = static_cast<double>(static_cast<std::int64_t>(Plain.Significand));
    const double value = Plain.Scale < 0 ? m / Tens_In<double>.Ten[-Plain.Scale]
                                         : m * Tens_In<double>.Ten[Plain.Scale];
    if constexpr (std::is_same_v<T, float>) {
      // Between 10^-22 and 2^53 * 10^22, a float is a double whose low 29
      // significand bits are zeros; halfway, they are 1 and 28 zeros.
      constexpr std::uint64_t Below_Float = (std::uint64_t{1} << 29) - 1;
      if ((std::bit_cast<std::uint64_t>(value) & Below_Float) == std::uint64_t{1} << 28)
        return false;
    }
    Value = static_cast<T>(value);
    return true;
  }
}

// Whether decimal literals are rounded by std::from_chars
// (decimal_rounding.hpp), which then reads a long one at once.
#if defined(__cpp_lib_to_chars)
inline constexpr bool Hand_Over = true;
#else
inline constexpr bool Hand_Over = false;
#endif

// A literal whose point is followed by many digits, from the first: what
// std::from_chars takes of it is the literal, unless an underscore or an
// exponent's letter follows, where the literal goes on or is none. Outside
// T's range, the scanner says how.
template <typename T>
[[gnu::always_inline]] inline std::size_t Read_Long_Plain(std::string_view From,
                                                          const Plain_Literal& Plain,
                                                          T& Item) noexcept {
  T value{};
  const auto [end, error] = std::from_chars(Plain.First, Plain.End, value);
  if (error != std::errc()) return 0;
  if (end != Plain.End && (*end == '_' || *end == 'E' || *end == 'e')) return 0;
  if (static_cast<std::size_t>(end - Plain.Start) > Max_Literal) return 0;
  Item = Plain.Negative ? -value : value;
  return static_cast<std::size_t>(end - From.data());
}

// 10^k for k <= 19.
inline constexpr auto Tens_Of_Limb = [] {
  struct Table {
    std::uint64_t Ten[20];
  } table{};
  table.Ten[0] = 1;
  for (int k = 1; k < 20; ++k) table.Ten[k] = table.Ten[k - 1] * 10;
  return table;
}();

// The value of Count decimal digits at P, Count <= 19.
inline std::uint64_t Value_Of_Digits(const char* P, std::size_t Count) noexcept {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; Count >= 8; Count -= 8, P += 8) {
      std::uint64_t chars;
      std::memcpy(&chars, P, 8);
      v = v * 100000000 + Value_Of_Eight(chars);
    }
  }
  for (; Count > 0; --Count, ++P) v = v * 10 + Decimal_Value(*P);
  return v;
}

// The value of a plain literal's 20 to 38 digits. The scanner's
// Significand is that value modulo 2^64; with H, the first 19 digits, and
// the k after them, the value is H * 10^k + R, R below 10^k < 2^64, so that
// R is Significand - H * 10^k modulo 2^64.
inline Wide Significand_Of(const Plain_Literal& Plain) noexcept {
  constexpr std::size_t Head = 19;
  const std::size_t whole = Plain.Point != nullptr
                                ? static_cast<std::size_t>(Plain.Point - 1 - Plain.First)
                                : Plain.Digits;
  std::uint64_t head = 0;
  if (whole >= Head) {
    head = Value_Of_Digits(Plain.First, Head);
  } else {
    head = Value_Of_Digits(Plain.First, whole) * Tens_Of_Limb.Ten[Head - whole] +
           Value_Of_Digits(Plain.Point, Head - whole);
  }
  Wide w = Multiply_Wide(head, Tens_Of_Limb.Ten[Plain.Digits - Head]);
  const std::uint64_t rest = Plain.Significand - w.Low;
  w.Low = Plain.Significand;
  w.High += w.Low < rest ? 1 : 0;
  return w;
}

// A plain decimal literal within T's range, read straight from the string
// in the mode that the caller has set; 0 for any other text, which the
// scanner reads.
template <typename T>
[[gnu::always_inline]] inline std::size_t Read_Plain_Real(std::string_view From, T& Item) noexcept {
  if constexpr (std::is_same_v<T, long double>) {
    // Its digits as they stand, without the point or the exponent, go
    // straight to the rounding, without the full reader's split.
    const Plain_Literal plain = Scan_Plain<Literal_Kind::Real>(From);
    if (plain.Last == 0) return 0;
    // Up to 38 digits make one or two limbs, and most literals are decided
    // by one estimate from them.
    if (plain.Digits <= 38) {
      Wide w{0, plain.Significand};
      if (plain.Digits > 19) w = Significand_Of(plain);
      Rounded_Value rounded;
      if ((w.High | w.Low) != 0 && Round_Short_Decimal<T>(w.High, w.Low, plain.Scale, rounded)) {
        const T value = Binary_Of<T>(rounded);
        Item = plain.Negative ? -value : value;
        return plain.Last;
      }
    }
    // Longer literals, and those next to a midpoint, go to the full reader:
    // a copy of their digits here would sit on the stack beside its own.
    return 0;
  } else {
    const Plain_Literal plain = Scan_Plain<Literal_Kind::Real, false, Hand_Over>(From);
    if constexpr (Hand_Over) {
      if (plain.Long) return Read_Long_Plain(From, plain, Item);
    }
    if (plain.Last == 0) return 0;
    T value{};
    if (!Exact_Product(plain, value) &&
        !(plain.Digits <= 19 && Nearest_Of_Product(plain.Significand, plain.Scale, value)) &&
        !decimal_rounding::Read_Plain(plain.First, plain.End, value))
      return 0;
    Item = plain.Negative ? -value : value;
    return plain.Last;
  }
}

// The same with the mode of its own.
template <typename T>
[[gnu::always_inline]] inline std::size_t Plain_Real(std::string_view From, T& Item) noexcept {
  // The mode is in force before the text is read, so that no arithmetic on
  // what is read can be done before it.
  const Nearest_Mode<T> mode;
  return Read_Plain_Real(From, Item);
}

template <typename T>
Literal_Problem Real_Of(const Literal_Text& Literal, T& Item) noexcept {
  // The caller's rounding, precision and traps would change the digits'
  // value: the conversion has its own mode, and gives the caller's back.
  const Nearest_Mode<T> mode;
  {
    // A decimal literal without underscores, but for a leading sign (one of
    // a channel), takes the road of the string's; what that leaves goes on
    // below. Item is set only on success.
    T value{};
    if (Literal.Plain &&
        Read_Plain_Real(std::string_view(Literal.Text, Literal.Length), value) == Literal.Length) {
      Item = value;
      return Literal_Problem::None;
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
  return Parse_Literal<Literal_Kind::Real, Real_Of<T>, Plain_Real<T>>(From, Item);
}

template <typename T>
void Get_Real(std::string_view From, T& Item, std::size_t& Last, Check_Location Where) {
  Get_Literal<Literal_Kind::Real, Real_Of<T>, Plain_Real<T>>(From, Item, Last, Where);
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
