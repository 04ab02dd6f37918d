// Decimal float and double literals read by std::from_chars, which rounds
// correctly and allocates nothing: the way of decimal_rounding.hpp where
// the standard library reads floating-point values so. Internal to textio.
#pragma once

#include <charconv>
#include <cstddef>
#include <system_error>

#include "textio/input/exact_binary.hpp"
#include "textio/input/literal_scan.hpp"

namespace vesk::textio::detail::from_chars_decimal {

// A plain literal is from_chars' own syntax; only a value out of its range
// needs the parts.
template <typename T>
bool Read_Plain(const char* First, const char* Last, T& Item) noexcept {
  T value{};
  const auto result = std::from_chars(First, Last, value);
  if (result.ec != std::errc() || result.ptr != Last) return false;
  Item = value;
  return true;
}

// The decimal digits, without point or underscores, and an exponent that
// puts the point back: "12.5E1" becomes "125e0". From_Chars_Text: digits +
// 'e' + exponent sign + at most 6 exponent digits = 767 + 1 + 1 + 6.
inline constexpr std::size_t From_Chars_Text = Max_Literal + 8;

// Not inlined: its text is not on the stack of the based and long double
// reads, nor of a failure raised after it.
template <typename T>
[[gnu::noinline]] Rounded_Range Round(const Literal_Parts& Parts, long Scale, T& Item) noexcept {
  char text[From_Chars_Text];
  std::size_t n = 0;
  for (std::size_t i = 0; i < Parts.Digit_Count; ++i)
    text[n++] = static_cast<char>('0' + Parts.Digits[i]);
  text[n++] = 'e';
  // The exponent by hand: std::to_chars of an integer would leave a symbol of
  // the standard library's in a shared library's exports.
  if (Scale < 0) text[n++] = '-';
  auto magnitude =
      Scale < 0 ? 0UL - static_cast<unsigned long>(Scale) : static_cast<unsigned long>(Scale);
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count != 0) text[n++] = digits[--count];
  T value{};
  const auto result = std::from_chars(text, text + n, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Past the largest value, or so small that it rounds to zero: which of
    // the two is plain from where the first digit stands.
    if (static_cast<long>(Parts.Digit_Count) + Scale > 0) return Rounded_Range::Overflow;
    value = T(0);
  }
  Item = value;
  return Rounded_Range::In_Range;
}

}  // namespace vesk::textio::detail::from_chars_decimal
