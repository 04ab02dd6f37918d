// Integer Get: the literal taken by the shared reader, then its value,
// computed in the unsigned 64-bit magnitude and checked against the type.
#include <limits>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/integer_input.hpp>

#include "textio/input/input_stream.hpp"
#include "textio/input/literal_get.hpp"
#include "textio/input/literal_problem.hpp"
#include "textio/input/literal_read.hpp"
#include "textio/input/literal_scan.hpp"
#include "textio/input/plain_literal.hpp"

namespace vesk::textio::detail {
namespace {

// The magnitude of a complete integer literal and its sign, or why it has
// none: a base outside 2 .. 16, a digit not below the base, a magnitude past
// 2^64 - 1.
Literal_Problem Integer_Value(const Literal_Text& Literal, bool& Negative,
                              std::uint64_t& Magnitude) noexcept {
  constexpr std::uint64_t Last = std::numeric_limits<std::uint64_t>::max();
  if (Literal.Plain) {
    // Most literals are a sign and decimal digits: their value is taken as
    // they are read, and only one with an exponent is split into its parts.
    const char* text = Literal.Text;
    const char* const end = text + Literal.Length;
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    std::uint64_t m = 0;
    // Any 19 digits fit; past them each digit is checked.
    for (std::size_t digits = 0; text != end && *text != 'E' && *text != 'e'; ++text, ++digits) {
      const auto d = static_cast<unsigned>(*text - '0');
      if (digits >= 19 && (m > Last / 10 || (m == Last / 10 && d > Last % 10)))
        return negative ? Literal_Problem::Below_Range : Literal_Problem::Above_Range;
      m = m * 10 + d;
    }
    if (text == end) {
      Negative = negative;
      Magnitude = m;
      return Literal_Problem::None;
    }
  }
  Literal_Parts parts;
  Split_Literal(Literal.Text, Literal.Length, parts);
  if (parts.Base_Too_Large || parts.Base < 2) return Literal_Problem::Bad_Base;
  for (std::size_t i = 0; i < parts.Digit_Count; ++i) {
    if (parts.Digits[i] >= parts.Base) return Literal_Problem::Bad_Digit;
  }
  const Literal_Problem overflow =
      parts.Negative ? Literal_Problem::Below_Range : Literal_Problem::Above_Range;
  std::uint64_t m = 0;
  for (std::size_t i = 0; i < parts.Digit_Count; ++i) {
    const unsigned d = parts.Digits[i];
    if (m > (Last - d) / parts.Base) return overflow;
    m = m * parts.Base + d;
  }
  // 0E99999 is 0; any other value past 64 factors of 2 or more overflows.
  for (long e = 0; e < parts.Exponent && m != 0; ++e) {
    if (m > Last / parts.Base) return overflow;
    m *= parts.Base;
  }
  Negative = parts.Negative;
  Magnitude = m;
  return Literal_Problem::None;
}

// The value of a plain integer literal that Scan_Plain took, where it fits
// T: Item set, and true; false, and Item as it was, for the scanner's road.
template <typename T>
[[gnu::always_inline]] inline bool Plain_Integer_Value(const Plain_Literal& plain,
                                                       T& Item) noexcept {
  const std::uint64_t magnitude = plain.Significand;
  if (plain.Digits == 20) {
    // Wrapped past 2^64 - 1 unless the first digit is 0, or 1 with a value
    // from 10^19 on: a magnitude from 2^64 to 2 * 10^19 wraps below 10^19.
    constexpr std::uint64_t Ten_To_19 = 10'000'000'000'000'000'000U;
    if (*plain.First != '0' && (*plain.First != '1' || magnitude < Ten_To_19)) return false;
  }
  using U = std::make_unsigned_t<T>;
  constexpr auto Max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  // The most negative value's magnitude is one more than the largest value;
  // an unsigned type takes -0.
  constexpr std::uint64_t Max_Negative = std::numeric_limits<T>::is_signed ? Max + 1 : 0;
  if (plain.Negative ? magnitude > Max_Negative : magnitude > Max) return false;
  Item = static_cast<T>(plain.Negative ? static_cast<U>(0) - static_cast<U>(magnitude)
                                       : static_cast<U>(magnitude));
  return true;
}

// A plain literal whose value fits T, read straight from the string; 0 for
// any other text, which the scanner reads.
template <typename T>
[[gnu::always_inline]] inline std::size_t Plain_Integer(std::string_view From, T& Item) noexcept {
  const Plain_Literal plain = Scan_Plain<Literal_Kind::Integer, sizeof(T) == 8>(From);
  if (plain.Last == 0 || !Plain_Integer_Value(plain, Item)) return 0;
  return plain.Last;
}

template <typename T>
Literal_Problem Integer_Of(const Literal_Text& Literal, T& Item) noexcept {
  // A plain literal (of a channel) takes the road of the string's, from
  // what the one-pass scan found where it took the literal.
  if (Literal.Scan.Last != 0) {
    if (Plain_Integer_Value(Literal.Scan, Item)) return Literal_Problem::None;
  } else if (Literal.Plain) {
    T value{};
    if (Plain_Integer(std::string_view(Literal.Text, Literal.Length), value) == Literal.Length) {
      Item = value;
      return Literal_Problem::None;
    }
  }
  bool negative = false;
  std::uint64_t magnitude = 0;
  const Literal_Problem problem = Integer_Value(Literal, negative, magnitude);
  if (problem != Literal_Problem::None) return problem;
  using U = std::make_unsigned_t<T>;
  constexpr auto Max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if (!negative || magnitude == 0) {
    if (magnitude > Max) return Literal_Problem::Above_Range;
    Item = static_cast<T>(magnitude);
    return Literal_Problem::None;
  }
  // The most negative value's magnitude is one more than the largest value.
  if (!std::numeric_limits<T>::is_signed || magnitude > Max + 1)
    return Literal_Problem::Below_Range;
  Item = static_cast<T>(static_cast<U>(0) - static_cast<U>(magnitude));
  return Literal_Problem::None;
}

template <typename T>
void Get_Integer(File_Type File, T& Item, int Width, Check_Location Where) {
  Get_Literal<Literal_Kind::Integer, Integer_Of<T>>(File, Item, Width, Where);
}

template <typename T>
Parse_Result Parse_Integer(std::string_view From, T& Item) noexcept {
  return Parse_Literal<Literal_Kind::Integer, Integer_Of<T>, Plain_Integer<T>>(From, Item);
}

template <typename T>
void Get_Integer(std::string_view From, T& Item, std::size_t& Last, Check_Location Where) {
  Get_Literal<Literal_Kind::Integer, Integer_Of<T>, Plain_Integer<T>>(From, Item, Last, Where);
}

}  // namespace

}  // namespace vesk::textio::detail

namespace vesk::textio {

using detail::Current_In;
using detail::Get_Integer;
using detail::Parse_Integer;
using detail::Selected;

void Get(File_Type File, std::int32_t& Item, Field Width) {
  Get_Integer(File, Item, Width, Check_Location::current());
}
void Get(File_Type File, std::int64_t& Item, Field Width) {
  Get_Integer(File, Item, Width, Check_Location::current());
}
void Get(File_Type File, std::uint32_t& Item, Field Width) {
  Get_Integer(File, Item, Width, Check_Location::current());
}
void Get(File_Type File, std::uint64_t& Item, Field Width) {
  Get_Integer(File, Item, Width, Check_Location::current());
}
void Get(std::int32_t& Item, Field Width) {
  Get_Integer(Selected(Current_In), Item, Width, Check_Location::current());
}
void Get(std::int64_t& Item, Field Width) {
  Get_Integer(Selected(Current_In), Item, Width, Check_Location::current());
}
void Get(std::uint32_t& Item, Field Width) {
  Get_Integer(Selected(Current_In), Item, Width, Check_Location::current());
}
void Get(std::uint64_t& Item, Field Width) {
  Get_Integer(Selected(Current_In), Item, Width, Check_Location::current());
}
void Get(std::string_view From, std::int64_t& Item, std::size_t& Last) {
  Get_Integer(From, Item, Last, Check_Location::current());
}
void Get(std::string_view From, std::uint64_t& Item, std::size_t& Last) {
  Get_Integer(From, Item, Last, Check_Location::current());
}

Parse_Result Parse(std::string_view From, long& Item) noexcept {
  return Parse_Integer(From, Item);
}
Parse_Result Parse(std::string_view From, unsigned long& Item) noexcept {
  return Parse_Integer(From, Item);
}
Parse_Result Parse(std::string_view From, long long& Item) noexcept {
  return Parse_Integer(From, Item);
}
Parse_Result Parse(std::string_view From, unsigned long long& Item) noexcept {
  return Parse_Integer(From, Item);
}

}  // namespace vesk::textio
