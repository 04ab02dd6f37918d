// A detail of integer_input.hpp: the common text of an 8- or 16-bit
// integer's string Get, a sign and a few decimal digits at the start of
// the string, read where Get is called, since an out-of-line call costs
// as much as the digits. Anything else is left to the library's reader.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstddef>
#include <limits>
#include <string_view>
#include <type_traits>

namespace vesk::textio::detail {

// Last, where From begins with a literal of at most as many digits as T's
// largest value, that fits T and that the next character, if any, does not
// extend (a digit, '_', '#', 'E' or 'e'); else 0, Item unchanged.
template <typename T>
constexpr std::size_t Short_Decimal(std::string_view From, T& Item) noexcept {
  static_assert(sizeof(T) <= 2);
  constexpr auto Value_Of = [](char C) noexcept {
    return static_cast<unsigned>(static_cast<unsigned char>(C)) - unsigned{'0'};
  };
  const char* p = From.data();
  const char* const end = p + From.size();
  if (p == end) return 0;
  const bool negative = *p == '-';
  if ((negative || *p == '+') && ++p == end) return 0;
  unsigned m = Value_Of(*p);
  if (m > 9) return 0;
  ++p;
  // The next character's value where it is a digit; stops at T's number of
  // digits, a digit after them being left to the reader.
  constexpr int Most_Digits = std::numeric_limits<T>::digits10 + 1;
  unsigned d = 10;
  for (int n = 1; p != end; ++n) {
    d = Value_Of(*p);
    if (d > 9 || n == Most_Digits) break;
    m = m * 10 + d;
    ++p;
  }
  if (p != end && (d <= 9 || *p == '_' || *p == '#' || *p == 'E' || *p == 'e')) return 0;
  constexpr auto Max = static_cast<unsigned>(std::numeric_limits<T>::max());
  // The most negative value's magnitude is one more than the largest; an
  // unsigned type takes -0.
  constexpr unsigned Max_Negative = std::is_signed_v<T> ? Max + 1 : 0;
  if (negative ? m > Max_Negative : m > Max) return 0;
  Item = static_cast<T>(negative ? 0U - m : m);
  return static_cast<std::size_t>(p - From.data());
}

}  // namespace vesk::textio::detail
