// A detail of integer_input.hpp: the common text of an 8-, 16- or 32-bit
// integer's string Get, blanks, a sign and a few decimal digits at the start
// of the string, read where Get is called, since an out-of-line call costs
// as much as the digits. Anything else is left to the library's reader.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>

namespace vesk::textio::detail {

// Eight characters as one number, the first in the low byte, each made its
// value where it is a digit: the count of digits they begin with, 0 .. 8.
// A byte that is no digit has its high bit set in the mask; a carry out of
// it can only touch the bytes after it.
inline int Leading_Digits(std::uint64_t& Chars) noexcept {
  constexpr std::uint64_t Zeros = 0x3030'3030'3030'3030;
  constexpr std::uint64_t Past_Nine = 0x7676'7676'7676'7676;
  constexpr std::uint64_t High = 0x8080'8080'8080'8080;
  Chars ^= Zeros;
  return std::countr_zero(((Chars + Past_Nine) | Chars) & High) >> 3;
}

// The value of the first Count (1 .. 8) digit values of Values, the first
// in the low byte: moved up, so that zeros lead, then pairs of digits, then
// the four pairs in two multiplications whose high halves hold the value.
inline std::uint32_t Value_Of_Leading(std::uint64_t Values, int Count) noexcept {
  std::uint64_t v = Values << (64 - 8 * Count);
  v = v * 10 + (v >> 8);
  constexpr std::uint64_t Pairs = 0x0000'00FF'0000'00FF;
  const std::uint64_t first_and_third = (v & Pairs) * (100 + (std::uint64_t{1000000} << 32));
  const std::uint64_t second_and_fourth = ((v >> 16) & Pairs) * (1 + (std::uint64_t{10000} << 32));
  return static_cast<std::uint32_t>((first_and_third + second_and_fourth) >> 32);
}

// Last, where From begins with blanks and marks, then a literal of at most
// as many digits as T's largest value, that fits T and that the next
// character, if any, does not extend (a digit, '_', '#', 'E' or 'e'); else
// 0, Item unchanged.
template <typename T>
constexpr std::size_t Short_Decimal(std::string_view From, T& Item) noexcept {
  static_assert(sizeof(T) <= 4);
  // Ten digits, a 32-bit type's most, fit 64 bits; five fit 32.
  using M = std::conditional_t<sizeof(T) == 4, std::uint64_t, unsigned>;
  constexpr auto Value_Of = [](char C) noexcept {
    return static_cast<M>(static_cast<unsigned char>(C)) - M{'0'};
  };
  // Blanks, line and page marks: one comparison for any other character.
  constexpr std::uint64_t Passed = std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' |
                                   std::uint64_t{1} << '\n' | std::uint64_t{1} << '\f';
  const char* const begin = From.data();
  const char* p = begin;
  const char* const end = p + From.size();
  while (p != end && static_cast<unsigned char>(*p) <= ' ' &&
         (Passed >> static_cast<unsigned char>(*p) & 1) != 0)
    ++p;
  if (p == end) return 0;
  const bool negative = *p == '-';
  if ((negative || *p == '+') && ++p == end) return 0;
  constexpr int Most_Digits = std::numeric_limits<T>::digits10 + 1;
  M m;
  if (std::endian::native == std::endian::little && !std::is_constant_evaluated() &&
      end - p >= 16) {
    // Eight characters at a time, and for a 32-bit type eight more, where
    // the string has them; a digit past T's number of them is left to the
    // reader.
    std::uint64_t chars;
    std::memcpy(&chars, p, 8);
    const int n = Leading_Digits(chars);
    if (n == 0 || n > Most_Digits) return 0;
    m = Value_Of_Leading(chars, n);
    p += n;
    if constexpr (Most_Digits > 8) {
      if (n == 8) {
        std::memcpy(&chars, p, 8);
        const int more = Leading_Digits(chars);
        if (more > Most_Digits - 8) return 0;
        // Two at most: each by itself.
        if (more != 0) {
          m = m * 10 + (chars & 0xFF);
          if (more == 2) m = m * 10 + (chars >> 8 & 0xFF);
          p += more;
        }
      }
    }
  } else {
    m = Value_Of(*p);
    if (m > 9) return 0;
    ++p;
    // The next character's value where it is a digit; stops at T's number
    // of digits, a digit after them being left to the reader.
    for (int n = 1; p != end; ++n) {
      const M d = Value_Of(*p);
      if (d > 9) break;
      if (n == Most_Digits) return 0;
      m = m * 10 + d;
      ++p;
    }
  }
  // Blanks and marks, the most likely, are below all four.
  if (p != end && *p >= '#' && (*p == '_' || *p == '#' || *p == 'E' || *p == 'e')) return 0;
  constexpr auto Max = static_cast<M>(std::numeric_limits<T>::max());
  // The most negative value's magnitude is one more than the largest; an
  // unsigned type takes -0.
  constexpr M Max_Negative = std::is_signed_v<T> ? Max + 1 : 0;
  if (negative ? m > Max_Negative : m > Max) return 0;
  Item = static_cast<T>(negative ? M{0} - m : m);
  return static_cast<std::size_t>(p - begin);
}

}  // namespace vesk::textio::detail
