// Decimal digit writing shared by the integer and real builders, inline so
// that a builder writes its digits without a call. Internal to textio.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vesk::textio {

namespace detail {

// "00" "01" ... "99": two decimal digits per division.
struct Two_Digit_Table {
  char Pairs[200];
};
inline constexpr Two_Digit_Table Two_Digits = [] {
  Two_Digit_Table t{};
  for (int i = 0; i < 100; ++i) {
    t.Pairs[2 * i] = static_cast<char>('0' + i / 10);
    t.Pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

template <typename U>
struct Power_Table {
  U Of[std::is_same_v<U, std::uint32_t> ? 10 : 20];
};
template <typename U>
inline constexpr Power_Table<U> Powers_Of_10 = [] {
  Power_Table<U> t{};
  U p = 1;
  for (U& entry : t.Of) {
    entry = p;
    p *= 10;
  }
  return t;
}();

// The number of decimal digits of n, 1 for 0.
template <typename U>
inline int Decimal_Length(U n) noexcept {
  // 1233 / 4096 is just above log10(2); the table corrects the estimate.
  const U m = n | 1;
  const int t = (std::bit_width(m) * 1233) >> 12;
  return t + 1 - (m < Powers_Of_10<U>.Of[t]);
}

// Writes the decimal digits of n so that the last lands just before `end`.
template <typename U>
inline void Write_Decimal(char* end, U n) noexcept {
  while (n >= 100) {
    const auto r = static_cast<unsigned>(n % 100) * 2;
    n /= 100;
    end -= 2;
    std::memcpy(end, Two_Digits.Pairs + r, 2);
  }
  if (n >= 10) {
    std::memcpy(end - 2, Two_Digits.Pairs + static_cast<unsigned>(n) * 2, 2);
  } else {
    end[-1] = static_cast<char>('0' + static_cast<unsigned>(n));
  }
}

}  // namespace detail

}  // namespace vesk::textio
