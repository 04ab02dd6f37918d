// A model of the real fields to test the library against: the extended
// format on exact integers (each result rounded to nearest, ties to even, to
// a 64-bit significand), and the images laid out from their widths.
// Slow and allocating; for tests only.
#pragma once

#include <cstdint>
#include <string>

#include "textio/real/extended_value.hpp"

namespace vesk::test {

// A positive value Significand * 2^Exponent, the significand's top bit set.
struct Reference_Extended {
  std::uint64_t Significand;
  int Exponent;

  static void Set_Mode() noexcept {}
  static Reference_Extended Of(float f) noexcept;
  static Reference_Extended Of(double d) noexcept;
  static Reference_Extended Of(const textio::detail::Extended_Value& e) noexcept;
  static Reference_Extended Power(int k) noexcept;  // 10^k, 0 <= k <= 22
  Reference_Extended Times_Power(int k) const noexcept;
  Reference_Extended Over_Power(int k) const noexcept;
  Reference_Extended Plus_Half() const noexcept;
  bool Below_Power(int k) const noexcept;
  std::uint64_t Truncated() const noexcept;

  friend bool operator==(const Reference_Extended&, const Reference_Extended&) = default;
};

// The image of V with the given widths (each 0..255).
std::string Reference_Image(float V, int Fore, int Aft, int Exp);

}  // namespace vesk::test
