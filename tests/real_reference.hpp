// A model of the real fields to test the library against: the extended
// format on exact integers (each result rounded to nearest, ties to even, to
// a 64-bit significand; below 2^-16382 rounded once to a multiple of
// 2^-16445; from 2^16384 on an infinity), and the images laid out from their
// widths. No floating-point arithmetic: a value's bits are read as integers.
// Slow and allocating; for tests only.
#pragma once

#include <cstdint>
#include <string>

#include "textio/real/extended_value.hpp"

namespace vesk::test {

// A positive value Significand * 2^Exponent, the significand's top bit set,
// also for a subnormal (whose Exponent is then below -16445);
// zero has Significand 0, the infinity is Infinite.
struct Reference_Extended {
  std::uint64_t Significand;
  int Exponent;
  bool Infinite = false;

  static void Set_Mode() noexcept {}
  static Reference_Extended Of(float f) noexcept;
  static Reference_Extended Of(double d) noexcept;
  // The magnitude; a NaN is refused (abort).
  static Reference_Extended Of(const textio::detail::Extended_Value& e) noexcept;
  static Reference_Extended Power(int k) noexcept;  // 10^k, 0 <= k <= 22
  Reference_Extended Times_Power(int k) const noexcept;
  Reference_Extended Over_Power(int k) const noexcept;
  Reference_Extended Plus_Half() const noexcept;
  bool Below_Power(int k) const noexcept;
  std::uint64_t Truncated() const noexcept;
  // The value in the format's fields (positive).
  textio::detail::Extended_Value Fields() const noexcept;

  friend bool operator==(const Reference_Extended&, const Reference_Extended&) = default;
};

// A value in the 80-bit format: a float or a double exactly; a long double
// exactly where it is the x87 format or a double, and where it is binary128
// rounded to nearest, ties to even, to 64 bits, beyond the largest finite
// value an infinity and below the smallest subnormal zero (or that
// subnormal, to nearest), its sign kept; NaNs stay NaNs.
textio::detail::Extended_Value Extended_Of(float V);
textio::detail::Extended_Value Extended_Of(double V);
textio::detail::Extended_Value Extended_Of(long double V);

// The image of V with the given widths (each 0..255).
std::string Reference_Image(const textio::detail::Extended_Value& V, int Fore, int Aft, int Exp);
std::string Reference_Image(float V, int Fore, int Aft, int Exp);
std::string Reference_Image(double V, int Fore, int Aft, int Exp);
std::string Reference_Image(long double V, int Fore, int Aft, int Exp);

}  // namespace vesk::test
