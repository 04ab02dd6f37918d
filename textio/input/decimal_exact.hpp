// Decimal float and double literals rounded exactly: the way of
// decimal_rounding.hpp where the standard library has no floating-point
// std::from_chars (libc++ 14). Unlike strtod, it depends neither on the
// locale nor on the caller's floating-point mode, and it allocates nothing.
// Internal to textio.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "textio/input/exact_binary.hpp"
#include "textio/input/literal_scan.hpp"
#include "textio/real/platform/unit_mode.hpp"

namespace vesk::textio::detail::exact_decimal {

// Every literal goes through its parts.
template <typename T>
bool Read_Plain(const char*, const char*, T&) noexcept {
  return false;
}

// A type with room for each midpoint between two neighbouring Ts: double
// for float; long double for double where it is wider (the x87 format,
// binary128). None where nothing is.
template <typename T>
struct Wider {
  using Type = void;
};
template <>
struct Wider<float> {
  using Type = double;
};
template <>
struct Wider<double> {
  using Type = std::conditional_t<(std::numeric_limits<long double>::digits >
                                   std::numeric_limits<double>::digits),
                                  long double, void>;
};

// The powers of ten that are exact in U (5^S below 2^digits), at most 10^27
// (5^27 < 2^63).
template <typename U>
inline constexpr int Exact_Powers = [] {
  constexpr int bits = std::numeric_limits<U>::digits < 63 ? std::numeric_limits<U>::digits : 63;
  int s = 0;
  for (std::uint64_t five = 5; s < 27 && five < std::uint64_t{1} << bits; five *= 5) ++s;
  return s;
}();
static_assert(Exact_Powers<double> == 22);

template <typename U>
inline constexpr auto Powers_Of_Ten = [] {
  std::array<U, Exact_Powers<U> + 1> powers{};
  powers[0] = 1;
  for (std::size_t s = 1; s < powers.size(); ++s) powers[s] = powers[s - 1] * 10;
  return powers;
}();

// Most literals have a few digits and a small exponent: digits and power of
// ten are both exact in the wider type U, so one product or quotient there
// is the value rounded once; rounded again to T it is the nearest T unless
// it fell on a midpoint of two Ts, where the exact value may lie on either
// side of it. False then, and where the literal is not of that kind.
template <typename T>
bool Round_In_Wider(const Literal_Parts& Parts, long Scale, T& Item) noexcept {
  using U = typename Wider<T>::Type;
  if constexpr (std::is_void_v<U>) {
    return false;
  } else {
    // Trailing zeros go into the scale: 1000000000000000000000000 is 1E24.
    std::size_t count = Parts.Digit_Count;
    while (count > 0 && Parts.Digits[count - 1] == 0) {
      --count;
      ++Scale;
    }
    // 19 digits are below 10^19 < 2^64.
    if (count == 0 || count > 19 || Scale > Exact_Powers<U> || Scale < -Exact_Powers<U>)
      return false;
    std::uint64_t digits = 0;
    for (std::size_t i = 0; i < count; ++i) digits = digits * 10 + Parts.Digits[i];
    if constexpr (std::numeric_limits<U>::digits < 64) {
      if (digits >> std::numeric_limits<U>::digits != 0) return false;
    }
    // U may compute on another unit than T (long double on the x87 unit,
    // double on the SSE unit): its own mode, to nearest.
    const Nearest_Mode<U> mode;
    const U power = Powers_Of_Ten<U>[static_cast<std::size_t>(Scale < 0 ? -Scale : Scale)];
    const U value = Scale < 0 ? static_cast<U>(digits) / power : static_cast<U>(digits) * power;
    // At least 10^-22 and below 2^53 * 10^22 for a float, at least 10^-27
    // and below 2^64 * 10^27 for a double: T's normal range, never past it.
    const T nearest = static_cast<T>(value);
    if (static_cast<U>(nearest) != value) {
      const T other = std::nextafter(
          nearest, value > static_cast<U>(nearest) ? std::numeric_limits<T>::infinity() : T(0));
      if ((static_cast<U>(nearest) + static_cast<U>(other)) / 2 == value) return false;
    }
    Item = nearest;
    return true;
  }
}

template <typename T>
Rounded_Range Round(const Literal_Parts& Parts, long Scale, T& Item) noexcept {
  if (Round_In_Wider(Parts, Scale, Item)) return Rounded_Range::In_Range;
  return Round_To_Binary(Parts.Digits, Parts.Digit_Count, 10, Scale, Item);
}

}  // namespace vesk::textio::detail::exact_decimal
