// The common literal of a string, taken in one pass: blanks and marks, an
// optional sign, decimal digits and, for a real, a point with digits and an
// exponent; no underscore, no base. The string form of Get and Parse reads
// such text here and converts it at once; any other text, or a literal
// that does not end where it seems to, goes to the full reader
// (literal_read.hpp), which gives the same Last and value or its problem.
// Internal to textio.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/input/input_stream.hpp"
#include "textio/input/literal_scan.hpp"

namespace vesk::textio::detail {

struct Plain_Literal {
  // 0 where the text needs the full reader; else Get's Last.
  std::size_t Last = 0;
  bool Negative = false;
  // The digits of the significand, leading zeros included, before and
  // after the point: their value is Significand when there are at most 19.
  std::size_t Digits = 0;
  std::uint64_t Significand = 0;
  // The value is Significand * 10^Scale: the exponent less the digits after
  // the point, the exponent held within +-Literal_Parts::Exponent_Limit.
  long Scale = 0;
  // The literal without its sign, from its first digit to its last.
  const char* First = nullptr;
  const char* End = nullptr;
};

// The value of a decimal digit, or a number above 9 for any other character.
constexpr unsigned Decimal_Value(char C) noexcept {
  return static_cast<unsigned>(static_cast<unsigned char>(C)) - unsigned{'0'};
}

// Takes the decimal digits at P, adding them to M: past 19 digits M wraps,
// and the caller, counting them, knows.
constexpr const char* Take_Digits(const char* P, const char* End, std::uint64_t& M) noexcept {
  std::uint64_t m = M;
  for (; P != End; ++P) {
    const unsigned d = Decimal_Value(*P);
    if (d > 9) break;
    m = m * 10 + d;
  }
  M = m;
  return P;
}

// The characters after an integer literal's digits that extend it: an
// underscore, a base, an exponent.
inline constexpr auto Extends_Integer = [] {
  std::array<bool, 256> extends{};
  for (const char c : {'_', '#', 'E', 'e'}) extends[static_cast<unsigned char>(c)] = true;
  return extends;
}();

// What Literal_Scanner would take from From, where that is a plain
// literal. Integer literals with an exponent or more than 19 digits go to
// the full reader too: they are rare, and their value is checked digit by
// digit there.
// Begin to Start are blanks and marks, passed; Last counts from Begin.
template <Literal_Kind Kind>
[[gnu::always_inline]] constexpr Plain_Literal Scan_Plain(const char* Begin, const char* Start,
                                                          const char* End) noexcept {
  const char* const end = End;
  const char* const start = Start;
  const char* p = start;
  if (p == end) return {};
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const char* const first = p;
  std::uint64_t m = 0;
  p = Take_Digits(p, end, m);
  const auto integer_digits = static_cast<std::size_t>(p - first);
  std::size_t fraction = 0;
  long exponent = 0;
  if constexpr (Kind == Literal_Kind::Integer) {
    // None, or past 19 (which never make a literal too long).
    if (integer_digits - 1 >= 19) return {};
    if (p != end && Extends_Integer[static_cast<unsigned char>(*p)]) return {};
  } else {
    if (integer_digits == 0) return {};
    if (p != end && (*p == '_' || *p == '#')) return {};
    if (p != end && *p == '.') {
      const char* const point = ++p;
      p = Take_Digits(p, end, m);
      fraction = static_cast<std::size_t>(p - point);
      // "5." and "5.x" are no literal; "5.5_5" has an underscore.
      if (fraction == 0 || (p != end && *p == '_')) return {};
    }
    if (p != end && (*p == 'E' || *p == 'e')) {
      ++p;
      bool negative_exponent = false;
      if (p != end && (*p == '+' || *p == '-')) negative_exponent = *p++ == '-';
      const char* const exponent_first = p;
      for (; p != end && Decimal_Value(*p) <= 9; ++p) {
        if (exponent < Literal_Parts::Exponent_Limit)
          exponent = exponent * 10 + static_cast<long>(Decimal_Value(*p));
      }
      if (p == exponent_first || (p != end && *p == '_')) return {};
      if (exponent > Literal_Parts::Exponent_Limit) exponent = Literal_Parts::Exponent_Limit;
      if (negative_exponent) exponent = -exponent;
    }
    if (static_cast<std::size_t>(p - start) > Max_Literal) return {};
  }
  return {static_cast<std::size_t>(p - Begin),
          negative,
          integer_digits + fraction,
          m,
          exponent - static_cast<long>(fraction),
          first,
          p};
}

template <Literal_Kind Kind>
[[gnu::always_inline]] constexpr Plain_Literal Scan_Plain(std::string_view From) noexcept {
  const char* const begin = From.data();
  const char* const end = begin + From.size();
  const char* p = begin;
  while (p != end && (Is_Blank(*p) || *p == Line_Mark || *p == Page_Mark)) ++p;
  return Scan_Plain<Kind>(begin, p, end);
}

}  // namespace vesk::textio::detail
