// The common literal of a string, taken in one pass: blanks and marks, an
// optional sign, decimal digits and, for a real, a point with digits and an
// exponent; no underscore, no base. The string form of Get and Parse reads
// such text here and converts it at once; any other text, or a literal
// that does not end where it seems to, goes to the full reader
// (literal_read.hpp), which gives the same Last and value or its problem.
// Internal to textio.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // Its sign, or its first digit.
  const char* Start = nullptr;
  // Left to another reader (Scan_Plain's Hand_Over).
  bool Long = false;
  // A real literal's first digit after the point; null without a point.
  const char* Point = nullptr;
};

// The value of a decimal digit, or a number above 9 for any other character.
constexpr unsigned Decimal_Value(char C) noexcept {
  return static_cast<unsigned>(static_cast<unsigned char>(C)) - unsigned{'0'};
}

// Whether the eight characters in Chars, the first in the low byte, are all
// decimal digits: each byte's high half 3, and 6 more than its low half
// still below 16. A carry out of a byte comes only from a byte that fails
// already.
constexpr bool Eight_Digits(std::uint64_t Chars) noexcept {
  constexpr std::uint64_t High = 0xF0F0'F0F0'F0F0'F0F0;
  constexpr std::uint64_t Six = 0x0606'0606'0606'0606;
  return ((Chars & High) | (((Chars + Six) & High) >> 4)) == 0x3333'3333'3333'3333;
}

// The value of eight decimal digits, the first in the low byte: pairs of
// digits first, then the four pairs at once in two multiplications, each
// product's high half holding two pairs' share of the value.
constexpr std::uint32_t Value_Of_Eight(std::uint64_t Chars) noexcept {
  std::uint64_t v = Chars - 0x3030'3030'3030'3030;
  v = v * 10 + (v >> 8);  // bytes 0, 2, 4, 6: the pairs, first to last
  constexpr std::uint64_t Pairs = 0x0000'00FF'0000'00FF;
  const std::uint64_t first_and_third = (v & Pairs) * (100 + (std::uint64_t{1000000} << 32));
  const std::uint64_t second_and_fourth = ((v >> 16) & Pairs) * (1 + (std::uint64_t{10000} << 32));
  return static_cast<std::uint32_t>((first_and_third + second_and_fourth) >> 32);
}

// Takes the decimal digits at P, adding them to M: past 19 digits M wraps,
// and the caller, counting them, knows. Eight at a time where they are
// likely (Many) and the string has eight more characters, its bytes in
// that order.
template <bool Many>
[[gnu::always_inline]] inline const char* Take_Digits(const char* P, const char* End,
                                                      std::uint64_t& M) noexcept {
  std::uint64_t m = M;
  if constexpr (Many && std::endian::native == std::endian::little) {
    while (End - P >= 8) {
      std::uint64_t chars;
      std::memcpy(&chars, P, 8);
      if (!Eight_Digits(chars)) break;
      m = m * 100000000 + Value_Of_Eight(chars);
      P += 8;
    }
  }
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
// literal. Integer literals with an exponent or more than 20 digits go to
// the full reader too: they are rare, and their value is checked digit by
// digit there. Long_Numeral where an integer literal's digits are likely
// many. Begin to Start are blanks and marks, passed; Last counts from
// Begin.
//
// Hand_Over: a real literal whose point is followed by 24 digits or more
// is left at the point, Long set and End the string's end, to a reader of
// its own that takes what follows (std::from_chars, which is quick over
// many digits), and then sees that no '_', 'E' or 'e' comes after it.
template <Literal_Kind Kind, bool Long_Numeral = false, bool Hand_Over = false>
[[gnu::always_inline]] inline Plain_Literal Scan_Plain(const char* Begin, const char* Start,
                                                       const char* End) noexcept {
  const char* const end = End;
  const char* const start = Start;
  const char* p = start;
  if (p == end) return {};
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  const char* const first = p;
  std::uint64_t m = 0;
  p = Take_Digits<(Kind == Literal_Kind::Integer && Long_Numeral)>(p, end, m);
  const auto integer_digits = static_cast<std::size_t>(p - first);
  std::size_t fraction = 0;
  long exponent = 0;
  const char* after_point = nullptr;
  if constexpr (Kind == Literal_Kind::Integer) {
    // None, or past 20 (which never make a literal too long).
    if (integer_digits - 1 >= 20) return {};
    if (p != end && Extends_Integer[static_cast<unsigned char>(*p)]) return {};
  } else {
    if (integer_digits == 0) return {};
    if (p != end && (*p == '_' || *p == '#')) return {};
    if (p != end && *p == '.') {
      const char* const point = ++p;
      after_point = point;
      if constexpr (Hand_Over) {
        std::uint64_t first_eight = 0;
        std::uint64_t next_eight = 0;
        std::uint64_t last_eight = 0;
        if (end - p >= 24) {
          std::memcpy(&first_eight, p, 8);
          std::memcpy(&next_eight, p + 8, 8);
          std::memcpy(&last_eight, p + 16, 8);
          if (Eight_Digits(first_eight) && Eight_Digits(next_eight) && Eight_Digits(last_eight))
            return {0, negative, 0, 0, 0, first, end, start, true};
        }
      }
      p = Take_Digits<true>(p, end, m);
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
          p,
          start,
          false,
          after_point};
}

template <Literal_Kind Kind, bool Long_Numeral = false, bool Hand_Over = false>
[[gnu::always_inline]] inline Plain_Literal Scan_Plain(std::string_view From) noexcept {
  const char* const begin = From.data();
  const char* const end = begin + From.size();
  const char* p = begin;
  while (p != end && (Is_Blank(*p) || *p == Line_Mark || *p == Page_Mark)) ++p;
  return Scan_Plain<Kind, Long_Numeral, Hand_Over>(begin, p, end);
}

}  // namespace vesk::textio::detail
